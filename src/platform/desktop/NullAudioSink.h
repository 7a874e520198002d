#pragma once

namespace lirn {

/// True when this session has somewhere to play sound: a PulseAudio or PipeWire server (its
/// socket under the runtime folder, or PULSE_SERVER), or an ALSA playback device.
bool hasAudioDevice();

/// Without an audio device, GStreamer's automatic audio sink is left to find nothing and fall
/// back to its null sink, which keeps time like a real one (sync=true): clips then play in
/// silence at their real pace instead of failing or ending at once. Done by taking every real
/// audio sink out of the automatic choice (GST_PLUGIN_FEATURE_RANK), so it must run before the
/// first media player or device query of the process; a rank setting the user made is kept.
/// The sink's report of that fall-back, which GStreamer repeats for every clip, is kept out of
/// the log; warnings and errors of real playback are not. Returns true when the null sink was
/// chosen.
bool useNullAudioSinkWithoutAudioDevice();

} // namespace lirn
