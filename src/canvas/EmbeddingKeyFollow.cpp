#include "canvas/EmbeddingKeyFollow.h"

#include "ai/AISettingsStore.h"
#include "canvas/TldrawCanvasBridge.h"

#include <memory>
#include <utility>

namespace lirn {

void followEmbeddingKey(AISettingsStore &settings, TldrawCanvasBridge &bridge) {
    // A key typed into the settings is written in the background; the page hears of it only
    // after the write, or the map would read the old key and stop again.
    auto changed = std::make_shared<bool>(false);
    auto tell = [changed, &bridge] {
        if (!std::exchange(*changed, false))
            return;
        bridge.embeddingKeyChanged();
    };
    QObject::connect(&settings, &AISettingsStore::apiKeyChanged, &bridge, [changed, tell, &settings] {
        if (settings.provider() != AIProviderKind::gemini)
            return;
        *changed = true;
        if (!settings.keychainBusy())
            tell();
    });
    QObject::connect(&settings, &AISettingsStore::keychainSettled, &bridge, tell);
}

} // namespace lirn
