#pragma once

#include <functional>

class QObject;

namespace lirn {

class AISettingsStore;

/// Calls changed whenever the key the sonic map embeds with (the Gemini key) changes in the
/// settings, once the keychain holds it, since the map and find similar read it from there: an
/// open map that stopped for want of a key, or on a refused one, asks again, and a find-similar
/// error about the key goes. Lasts as long as both objects.
void followEmbeddingKey(AISettingsStore &settings, QObject &context, std::function<void()> changed);

} // namespace lirn
