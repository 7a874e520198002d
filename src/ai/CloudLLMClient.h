#pragma once

#include "ai/LLMClient.h"
#include "ai/ProviderRequest.h"
#include "platform/network/ServiceLimits.h"

#include <QObject>

#include <chrono>
#include <memory>

namespace lirn {

class Defaults;
class NetworkAccess;
class SharedNetwork;

/// The language-model client for all five providers: checks the key, builds the provider's
/// request, sends it (again when Anthropic pauses a long turn), checks the status, takes the
/// reply text, cuts it to its outermost JSON object and returns it with the provider's web
/// citations. The hosted providers' base
/// addresses are settings (AISettingsKeys), read at every call. Redirects are never followed,
/// so a key cannot travel to another host; a reply is capped in size and has one deadline
/// (ServiceLimits::modelReply). Lives on the main thread.
class CloudLLMClient : public QObject, public LLMClient {
    Q_OBJECT
public:
    /// defaults must outlive the client; it sends through the application's network.
    CloudLLMClient(Defaults &defaults, SharedNetwork &network, QObject *parent = nullptr);
    /// Aborts running requests; their callers get AIProviderError::cancelled.
    ~CloudLLMClient() override;

    QCoro::Task<LLMResult> complete(QString systemText, QString userText, LLMConfiguration config,
                                    bool webSearch) override;

    /// The base addresses as the settings give them (defaults where unset or empty).
    ProviderEndpoints endpoints() const;
    /// The deadline of one whole call, from sending to the last byte (180 s unless changed,
    /// e.g. by tests).
    void setTimeout(std::chrono::milliseconds timeout) { m_limits.deadline = timeout; }
    /// The largest reply accepted (8 MB unless changed).
    void setReplySizeCap(qint64 bytes) { m_limits.maxBytes = bytes; }

private:
    // Sends one request; a paused turn is sent on, at most pausesLeft more times, its text
    // joined to what came before.
    QCoro::Task<LLMResult> send(ProviderRequest next, LLMConfiguration config, int pausesLeft,
                                ProviderReplyText earlier);

    Defaults &m_defaults;
    std::unique_ptr<NetworkAccess> m_network;
    NetworkLimits m_limits = ServiceLimits::modelReply;
    bool m_closing = false;
};

} // namespace lirn
