#pragma once

#include "knowledge/SharedFinding.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// Every shared finding that cites one credit. JSON keys are the field names; all three are
/// required and every finding must decode strictly.
struct CreditDetail {
    QString kind;
    QString name;
    QList<SharedFinding> findings;

    bool operator==(const CreditDetail &other) const = default;

    static std::optional<CreditDetail> fromJson(const QByteArray &text);
};

} // namespace lirn
