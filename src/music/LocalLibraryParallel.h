#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
#include <atomic>

namespace lirn::localparallel {

/// Entries per unit of parallel work: large enough to keep the hand-over cheap.
inline constexpr qsizetype kChunkSize = 4096;

/// Runs work(part) for every part of [0, partCount). The calling thread takes parts itself, and
/// the threads of the global pool that are free at the start join in. The index is built in a
/// task on that pool: waiting there for parts queued behind itself would never end when the
/// pool has no other thread (one core), so nothing waits for a part no thread has started.
template <typename Work> void forEachPart(qsizetype partCount, const Work &work) {
    std::atomic<qsizetype> next{0};
    const auto takeParts = [&] {
        for (qsizetype part = next++; part < partCount; part = next++)
            work(part);
    };
    QSemaphore finished;
    int helpers = 0;
    QThreadPool *pool = QThreadPool::globalInstance();
    while (helpers + 1 < partCount && pool->tryStart([&] {
        takeParts();
        finished.release();
    }))
        ++helpers;
    takeParts();
    finished.acquire(helpers);
}

/// The number of chunks of kChunkSize that cover [0, count).
inline qsizetype chunkCount(qsizetype count) {
    return (count + kChunkSize - 1) / kChunkSize;
}

/// Runs work(chunk, begin, end) over [0, count) in chunks of kChunkSize, as forEachPart.
template <typename Work> void forEachChunk(qsizetype count, const Work &work) {
    forEachPart(chunkCount(count), [&](qsizetype chunk) {
        work(chunk, chunk * kChunkSize, std::min(count, (chunk + 1) * kChunkSize));
    });
}

} // namespace lirn::localparallel
