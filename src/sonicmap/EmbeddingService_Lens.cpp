// The vectors of lens pole phrases.
#include "sonicmap/EmbeddingService.h"

#include "knowledge/KnowledgeAPI.h"
#include "sonicmap/CancelForwarder.h"
#include "sonicmap/SonicMapConstants.h"
#include "store/AxisPoleEmbedding.h"
#include "store/StoreContext.h"
#include "store/VectorMath.h"

#include <QProcessEnvironment>

namespace lirn {

namespace {

// Gives one vector for each phrase, in the order asked. poleVectors tries the workspace store,
// then the shared knowledge service, then its own embedding requests, and hands the indices still
// unserved from one stage to the next. What the last two stages bring is saved for later calls.
// The requests of the last stage share one cancel group and one failure slot, so a single failure
// ends the call, while shared vectors accepted before it stay saved.
bool usable(const AxisPoleEmbedding &row) {
    // The byte size is checked beside the recorded count, at four bytes a float: three values
    // would need 12 bytes. A row whose data disagrees with its count is treated as missing.
    return row.modelName == SonicMap::modelName() && row.dimensions == SonicMap::dimensions &&
           row.vectorData.size() == SonicMap::dimensions * 4;
}

// Inserts the rows and saves them together; on failure none of them stays staged.
StoreResult<void> commitPoles(const QList<AxisPoleEmbedding> &rows, StoreContext &context) {
    if (rows.isEmpty())
        return {};
    const qsizetype mark = context.stagedCount();
    for (const AxisPoleEmbedding &row : rows)
        context.insert(row);
    StoreResult<void> saved = context.save();
    if (!saved)
        context.discardChangesAfter(mark);
    return saved;
}

// One phrase's request; the first failure in time is kept and stops the rest of the group.
QCoro::Task<EmbeddingResult<QList<float>>>
groupRequest(EmbeddingService *service, QString phrase, QString apiKey, CancelToken group,
             std::shared_ptr<std::optional<EmbeddingFailure>> failure) {
    const QString text = phrase;
    const QString key = apiKey;
    const CancelToken token = group;
    const auto first = failure;
    auto requesting =
        service->requestEmbedding(QJsonArray{QJsonObject{{QStringLiteral("text"), text}}}, key, token);
    EmbeddingResult<QList<float>> vector = co_await requesting;
    if (!vector && !*first) {
        *first = vector.error();
        // The slot is filled before the cancel, because requests stopped by it fail as well and
        // could otherwise pass off their cancellation as the cause.
        token.cancel();
    }
    co_return vector;
}

} // namespace

QString EmbeddingService::phraseKey(const QString &phrase) {
    // " Warm " and "warm" share one key. Store rows and the shared reply are both looked up in
    // this form.
    return phrase.toLower().trimmed();
}

QCoro::Task<EmbeddingResult<QList<QList<float>>>>
EmbeddingService::poleVectors(QStringList phrases, QString apiKey, CancelToken cancel) {
    const QStringList asked = phrases;
    const QString key = apiKey;
    const QPointer<StoreContext> context = m_workspace;
    const CancelToken token = cancel;
    if (!context)
        co_return EmbeddingFailure{QStringLiteral("The board store is not open.")};

    // One slot per phrase, filled by index as vectors arrive. An empty phrase list leaves nothing
    // missing and returns an empty list.
    QList<QList<float>> found(asked.size());
    QList<qsizetype> missing;
    for (qsizetype i = 0; i < asked.size(); ++i) {
        FetchDescriptor descriptor;
        descriptor.where.append(Condition::equal(QStringLiteral("phraseKey"), phraseKey(asked.at(i))));
        const StoreResult<QList<AxisPoleEmbedding>> rows = context->fetch<AxisPoleEmbedding>(descriptor);
        if (!rows)
            co_return EmbeddingFailure{rows.error().message()};
        bool served = false;
        for (const AxisPoleEmbedding &row : rows.value()) {
            if (usable(row)) {
                found[i] = row.vector();
                served = true;
                break;
            }
        }
        // Keeps the index, not the phrase, so a phrase asked twice still fills both of its slots.
        if (!served)
            missing.append(i);
    }
    if (missing.isEmpty())
        co_return found;

    QStringList missingPhrases;
    for (qsizetype index : missing)
        missingPhrases.append(asked.at(index));
    auto asking =
        KnowledgeAPI::poleEmbeddings(missingPhrases, QProcessEnvironment::systemEnvironment(), token);
    const KnowledgeResult<QHash<QString, QList<float>>> shared = co_await asking;
    // A failed or empty shared reply is no error; the phrases simply stay missing and go on to the
    // requests below.
    if (shared && !shared.value().isEmpty()) {
        QList<qsizetype> stillMissing;
        QList<AxisPoleEmbedding> accepted;
        for (qsizetype index : missing) {
            const auto entry = shared.value().constFind(phraseKey(asked.at(index)));
            // A vector of another length counts as absent, so the phrase is embedded anew.
            if (entry == shared.value().constEnd() || entry->size() != SonicMap::dimensions) {
                stillMissing.append(index);
                continue;
            }
            found[index] = l2Normalized(*entry);
            accepted.append(AxisPoleEmbedding(asked.at(index), SonicMap::modelName(), found[index]));
        }
        // Committed at once, so these vectors are kept even if a request below fails.
        const StoreResult<void> saved = commitPoles(accepted, *context);
        if (!saved)
            co_return EmbeddingFailure{saved.error().message()};
        missing = stillMissing;
    }
    if (missing.isEmpty())
        co_return found;
    // The key is tested only now, because phrases served by the store or the shared service need
    // none.
    if (key.isEmpty())
        co_return EmbeddingFailure{QStringLiteral("Add a Gemini API key in Settings to map new dimensions.")};

    // Every missing phrase at once; the first failure stops the others.
    CancelToken group;
    // Passes the caller's cancel on to the group. The two are kept apart so that a failing phrase
    // stops its siblings without cancelling the caller's own token.
    CancelForwarder forwarder(token, group);
    auto firstFailure = std::make_shared<std::optional<EmbeddingFailure>>();
    std::vector<QCoro::Task<EmbeddingResult<QList<float>>>> requests;
    for (qsizetype index : missing)
        requests.push_back(groupRequest(this, asked.at(index), key, group, firstFailure));
    QList<AxisPoleEmbedding> embedded;
    for (size_t r = 0; r < requests.size(); ++r) {
        const EmbeddingResult<QList<float>> vector = co_await requests[r];
        // The loop goes on after a failure, so all the requests have ended before the function
        // returns.
        if (!vector)
            continue;
        // Requests were added in the order of missing, so positions agree: with missing holding 1
        // and 4, the second request fills slot 4.
        const qsizetype index = missing.at(qsizetype(r));
        found[index] = vector.value();
        embedded.append(AxisPoleEmbedding(asked.at(index), SonicMap::modelName(), found[index]));
    }
    // Tested before the commit, so vectors that did arrive are not stored when a sibling failed.
    if (*firstFailure)
        co_return **firstFailure;
    const StoreResult<void> saved = commitPoles(embedded, *context);
    if (!saved)
        co_return EmbeddingFailure{saved.error().message()};
    co_return found;
}

} // namespace lirn
