// The board document as the store keeps it (the page's text, read back by the untouched test).
#include "store/CanvasBoard.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace lirn;
    CanvasBoard board(QStringLiteral("Board 1"), QString(), QString());
    board.tldrawSnapshotJSON = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)board.isUntouched(QStringLiteral("Board 1"), NativeContentCounts{});
    board.name = *board.tldrawSnapshotJSON;
    (void)nextBoardName({board});
    return 0;
}
