#pragma once

#include "canvas/CanvasMusicSource.h"

#include <QCoro/QCoroTimer>

#include <QHash>
#include <QStringList>

#include <chrono>

namespace lirn::test {

/// A music service stand-in: answers look-ups from a table, optionally after a pause so that
/// the caller can be overtaken while it waits.
class FakeMusicSource : public CanvasMusicSource {
public:
    bool authorized = true;
    bool playing = false;
    bool buffering = false;
    /// Look-up answers by answerKey() (the title, unless a subclass keys them otherwise).
    QHash<QString, MusicItemSummary> catalog;
    /// Every look-up as "kind|title|subtitle|extra".
    QStringList lookups;
    std::chrono::milliseconds lookupDelay{0};
    QString lastError;

    bool isAuthorized() const override { return authorized; }
    bool isPlaying() const override { return playing; }
    bool isBuffering() const override { return buffering; }

    QCoro::Task<std::optional<MusicItemSummary>> resolve(CanvasNodeKind kind, QString title, QString subtitle,
                                                         QString extra) override {
        lookups.append(rawValue(kind) + QLatin1Char('|') + title + QLatin1Char('|') + subtitle +
                       QLatin1Char('|') + extra);
        if (lookupDelay.count() > 0)
            co_await QCoro::sleepFor(lookupDelay);
        const auto found = catalog.constFind(answerKey(kind, title));
        if (found == catalog.constEnd())
            co_return std::nullopt;
        co_return *found;
    }

    QCoro::Task<std::optional<CanvasPreviewClip>> previewAudio(QString, CanvasNodeKind) override {
        co_return std::nullopt;
    }

    void setLastError(const QString &text) override { lastError = text; }

protected:
    virtual QString answerKey(CanvasNodeKind kind, const QString &title) const {
        Q_UNUSED(kind);
        return title;
    }
};

} // namespace lirn::test
