#pragma once

#include "support/LoopbackHttpServer.h"

#include <QList>
#include <QString>

#include <optional>

namespace lirn::test {

/// A body from tests/support/fixtures/providers/<name>.json, a reply in the shape the
/// provider's own documentation gives (examples and reference types), as it would arrive.
CannedResponse providerFixture(const QString &name, int status = 200);

/// Replies a provider fake sends in turn instead of its own, after it checked the key; the
/// last one repeats. Empty: the fake answers as usual.
class CannedTurns {
public:
    void set(const QList<CannedResponse> &replies) {
        m_replies = replies;
        m_served = 0;
    }
    std::optional<CannedResponse> next() const {
        if (m_replies.isEmpty())
            return std::nullopt;
        return m_replies.at(std::min<qsizetype>(m_served++, m_replies.size() - 1));
    }

private:
    QList<CannedResponse> m_replies;
    mutable qsizetype m_served = 0;
};

} // namespace lirn::test
