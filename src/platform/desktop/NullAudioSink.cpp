#include "platform/desktop/NullAudioSink.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace lirn {

bool hasAudioDevice() {
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        for (const QString &socket : {QStringLiteral("/pulse/native"), QStringLiteral("/pipewire-0")}) {
            if (QFileInfo::exists(runtime + socket))
                return true;
        }
    }
    // ALSA playback devices are named pcmC<card>D<device>p.
    const QStringList playback =
        QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcmC*D*p")}, QDir::System | QDir::Files);
    return !playback.isEmpty();
}

bool useNullAudioSinkWithoutAudioDevice() {
    if (!qEnvironmentVariableIsEmpty("GST_PLUGIN_FEATURE_RANK") || hasAudioDevice())
        return false;
    // Ranked below "marginal", none of these is tried by the automatic sink.
    qputenv("GST_PLUGIN_FEATURE_RANK", "pulsesink:NONE,pipewiresink:NONE,alsasink:NONE,jackaudiosink:NONE,"
                                       "osssink:NONE,oss4sink:NONE,openalsink:NONE");
    return true;
}

} // namespace lirn
