// Replies of the language-model providers: the first byte picks the provider's reply shape,
// the rest is the body as the server sent it.
#include "ai/AIProviderKind.h"
#include "ai/ProviderRequest.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace lirn;
    if (size == 0)
        return 0;
    const QList<AIProviderKind> providers = allAIProviderKinds();
    const AIProviderKind provider = providers.at(data[0] % providers.size());
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    (void)decodeProviderReply(provider, body);
    (void)extractProviderCitations(body);
    return 0;
}
