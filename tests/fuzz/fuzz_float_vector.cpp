// decodeFloatVector over stored bytes with a stored count: the first 8 bytes are the count.
#include "store/VectorMath.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    qint64 count = 0;
    if (size >= sizeof(count)) {
        std::memcpy(&count, data, sizeof(count));
        data += sizeof(count);
        size -= sizeof(count);
    }
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<float> vector = lirn::decodeFloatVector(bytes, count);
    // Whatever comes back was read from the bytes: never more elements than they hold.
    if (vector.size() * 4 > bytes.size() || (!vector.isEmpty() && vector.size() != count))
        std::abort();
    if (!vector.isEmpty() && lirn::encodeFloatVector(vector) != bytes.left(vector.size() * 4))
        std::abort();
    return 0;
}
