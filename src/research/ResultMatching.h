#pragma once

#include "ai/page/CurateEntityMix.h"
#include "ai/page/EntityMixSelection.h"
#include "music/MusicItemSummary.h"
#include "store/CanvasNodeKind.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace lirn {

/// The sentence a prompt carries so that the model returns the kinds the user asked for.
QString entityMixRule(CurateEntityMix mix);

/// kind | title trimmed and lowercased | normalised artist (empty for an artist item).
QString catalogItemKey(const QString &title, const QString &artist, const QString &kind);
/// A work title without typographic marks, letter case or a trailing edition tag.
QString cleanCatalogTitle(const QString &title);
/// The candidate when it really is the named work (kind, artist and title agree), else none.
std::optional<MusicItemSummary> bestCatalogMatch(const std::optional<MusicItemSummary> &candidate,
                                                 const QString &title, const QString &artist,
                                                 CanvasNodeKind kind);
/// The card object of a matched catalog item in research payloads.
QJsonObject resultCardDictionary(const MusicItemSummary &item, const QString &notes);

/// The participants of a finding, step or connection that the page can show ({"name", "kind",
/// "role"}); entries without a name or with an unknown kind are left out.
template <typename Participant> QJsonArray participantObjects(const QList<Participant> &participants) {
    static const QStringList kinds = {QStringLiteral("person"), QStringLiteral("label"),
                                      QStringLiteral("studio"), QStringLiteral("scene"),
                                      QStringLiteral("place"),  QStringLiteral("artist")};
    QJsonArray result;
    for (const Participant &p : participants) {
        if (!p.name || p.name->isEmpty() || !p.kind || !kinds.contains(*p.kind))
            continue;
        result.append(QJsonObject{{QStringLiteral("name"), *p.name},
                                  {QStringLiteral("kind"), *p.kind},
                                  {QStringLiteral("role"), p.role.value_or(QString())}});
    }
    return result;
}

} // namespace lirn
