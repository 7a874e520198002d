#pragma once

namespace lirn::applemusic {

/// The state of the application player.
enum class PlaybackStatus { stopped, playing, paused, interrupted, seekingForward, seekingBackward };

/// Where an inserted item lands in the queue.
enum class QueueInsertionPosition { afterCurrentEntry, tail };

} // namespace lirn::applemusic
