/*
 * Builds new boards, compares their names, tells a board still as it was created from one holding
 * work, and picks the next default name. isUntouched starts with isNamed, so a renamed board is
 * ruled out before its document is parsed. nextBoardName reads the numbers in use through
 * boardNumber and goes one past them.
 */
#include "store/CanvasBoard.h"

#include "core/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace lirn {

CanvasBoard::CanvasBoard(const QString &name, const QString &subtitle, const QString &iconName)
    : id(QUuid::createUuid()), name(name), subtitle(subtitle), iconName(iconName), createdAt(Clock::now()),
      updatedAt(Clock::now()) {}

bool CanvasBoard::isNamed(const QString &other) const {
    return name.normalized(QString::NormalizationForm_C) == other.normalized(QString::NormalizationForm_C);
}

bool CanvasBoard::isUntouched(const QString &createdName, const NativeContentCounts &native) const {
    // Cheap tests first; the document is parsed only when everything else still matches.
    if (!isNamed(createdName))
        return false;
    if (!subtitle.isEmpty() || cachedItemCount != 0 || researchHistory.has_value())
        return false;
    if (native.nodes != 0 || native.zones != 0 || native.edges != 0)
        return false;
    // A board without a page document passes here; one that has a document must still show that it
    // is empty.
    if (!tldrawSnapshotJSON)
        return true;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(tldrawSnapshotJSON->toUtf8(), &error);
    // Text that doesn't parse, like another version or a missing list below, counts as touched,
    // because it can't be shown to be empty.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    if (!version.isString() || version.toString() != QLatin1String("reactflow-1"))
        return false;
    const QJsonValue nodes = object.value(QLatin1String("nodes"));
    const QJsonValue edges = object.value(QLatin1String("edges"));
    if (!nodes.isArray() || !edges.isArray())
        return false;
    return nodes.toArray().isEmpty() && edges.toArray().isEmpty();
}

namespace {

// The number a name of exactly the form "Board <n>" carries, n in plain decimal.
std::optional<qint64> boardNumber(const QString &name) {
    static const QString prefix = QStringLiteral("Board ");
    if (!name.startsWith(prefix))
        return std::nullopt;
    const QString rest = name.mid(prefix.size());
    if (rest.isEmpty())
        return std::nullopt;
    bool parsed = false;
    const qint64 number = rest.toLongLong(&parsed);
    // nextBoardName adds one to the result, which would overflow at the largest value.
    if (!parsed || number == std::numeric_limits<qint64>::max())
        return std::nullopt;
    // Printing the number back rejects other spellings: "Board 07" parses as 7 but prints as
    // "Board 7".
    if (prefix + QString::number(number) != name)
        return std::nullopt;
    return number;
}

} // namespace

QString nextBoardName(const QList<CanvasBoard> &boards) {
    // Starting from the count, three boards without numbers give "Board 4", while "Board 2" and
    // "Board 9" give "Board 10".
    qint64 highest = boards.size();
    for (const CanvasBoard &board : boards) {
        if (const std::optional<qint64> number = boardNumber(board.name))
            highest = qMax(highest, *number);
    }
    return QStringLiteral("Board ") + QString::number(highest + 1);
}

} // namespace lirn
