#pragma once

namespace lirn {

class AISettingsStore;
class TldrawCanvasBridge;

/// Keeps the page told of the key the sonic map embeds with (the Gemini key): a change made in
/// the settings reaches the page once the keychain holds it, since the map reads it from there,
/// so an open map that stopped for want of a key, or on a refused one, asks again by itself.
/// Lasts as long as both objects.
void followEmbeddingKey(AISettingsStore &settings, TldrawCanvasBridge &bridge);

} // namespace lirn
