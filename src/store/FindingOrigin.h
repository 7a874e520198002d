#pragma once

#include <QString>
#include <QUuid>

namespace lirn {

/// Where one research finding came from; findingID names its InfluenceEvidence row.
struct FindingOrigin {
    QUuid id;
    QUuid findingID;
    QString provider;
    QString model;
    QString method;
    /// Taken over from the shared knowledge service rather than found by local research.
    bool remote = false;

    FindingOrigin() = default;
    FindingOrigin(const QUuid &findingID, const QString &provider, const QString &model,
                  const QString &method, bool remote)
        : id(QUuid::createUuid()), findingID(findingID), provider(provider), model(model), method(method),
          remote(remote) {}
};

} // namespace lirn
