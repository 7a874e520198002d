#include "platform/desktop/NullAudioSink.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <libintl.h>

#include <atomic>
#include <mutex>

namespace lirn {

namespace {

std::atomic<QtMessageHandler> previousHandler{nullptr};

// The automatic sink reports its fall-back to the null sink as a warning, once when the audio
// output is made and again with every clip loaded: "Resource not found." in GStreamer's own
// words, which the media player logs. With the null sink chosen on purpose it says nothing,
// and one line per preview would bury the warnings that do. Failures to play are errors of the
// media player, never warnings, so they are not touched.
bool isNullSinkFallbackWarning(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type != QtWarningMsg || !context.category || qstrcmp(context.category, "qt.multimedia.player") != 0 ||
        !message.startsWith(QLatin1String("Warning: \"")) || !message.endsWith(u'"'))
        return false;
    const QString text = message.mid(10, message.size() - 11);
    static const char *const english = "Resource not found.";
    return text == QLatin1String(english) || text == QString::fromUtf8(dgettext("gstreamer-1.0", english));
}

void dropNullSinkFallbackWarning(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (isNullSinkFallbackWarning(type, context, message))
        return;
    if (const QtMessageHandler previous = previousHandler.load())
        previous(type, context, message);
}

void installNullSinkWarningFilter() {
    static std::once_flag once;
    std::call_once(once, [] { previousHandler.store(qInstallMessageHandler(dropNullSinkFallbackWarning)); });
}

} // namespace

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
    installNullSinkWarningFilter();
    return true;
}

} // namespace lirn
