#include "ai/EmbeddingKeyFollow.h"

#include "ai/AISettingsStore.h"

#include <memory>
#include <utility>

namespace lirn {

void followEmbeddingKey(AISettingsStore &settings, QObject &context, std::function<void()> changed) {
    // A key typed into the settings is written in the background; the follower hears of it
    // only after the write, or it would read the old key and stop again.
    auto pending = std::make_shared<bool>(false);
    auto tell = [pending, changed = std::move(changed)] {
        if (std::exchange(*pending, false))
            changed();
    };
    QObject::connect(&settings, &AISettingsStore::apiKeyChanged, &context, [pending, tell, &settings] {
        if (settings.provider() != AIProviderKind::gemini)
            return;
        *pending = true;
        if (!settings.keychainBusy())
            tell();
    });
    QObject::connect(&settings, &AISettingsStore::keychainSettled, &context, tell);
}

} // namespace lirn
