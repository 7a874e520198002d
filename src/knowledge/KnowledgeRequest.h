#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <chrono>

namespace lirn {

/// One prepared HTTP request to the shared knowledge server (or, for the encyclopedia client,
/// to the encyclopedia): everything the caller decided, sent exactly as given.
struct KnowledgeRequest {
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    /// The longest silence allowed while waiting for the answer (the whole exchange has its
    /// own deadline, ServiceLimits::knowledgeReply or encyclopediaReply).
    std::chrono::milliseconds timeout{60000};

    KnowledgeRequest &withHeader(const QByteArray &name, const QByteArray &value) {
        headers.append({name, value});
        return *this;
    }
};

} // namespace lirn
