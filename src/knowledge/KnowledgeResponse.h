#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace lirn {

/// An HTTP answer: its status, headers and whole body, whatever the status.
struct KnowledgeResponse {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    /// The first header of that name (names compare without regard to letter case); empty
    /// when there is none.
    QByteArray header(const QByteArray &name) const {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    bool hasHeader(const QByteArray &name) const {
        for (const auto &header : headers)
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

} // namespace lirn
