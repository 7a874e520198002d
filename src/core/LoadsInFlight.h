#pragma once

#include <QFuture>
#include <QHash>
#include <QPromise>

#include <optional>

namespace lirn {

/// One load per key however many callers ask at once: the first caller begins it and answers
/// through the promise it gets; a caller that comes while it runs joins its future instead of
/// loading again. Main thread.
template <typename Key, typename Value> class LoadsInFlight {
public:
    /// The future of the load of key under way, if there is one.
    std::optional<QFuture<Value>> joining(const Key &key) const {
        const auto running = m_loads.constFind(key);
        if (running == m_loads.constEnd())
            return std::nullopt;
        return *running;
    }
    bool contains(const Key &key) const { return m_loads.contains(key); }

    /// Begins the load of key; callers join it until end(key).
    QPromise<Value> begin(const Key &key) {
        QPromise<Value> promise;
        promise.start();
        m_loads.insert(key, promise.future());
        return promise;
    }
    /// The load of key is over: the next caller begins a new one.
    void end(const Key &key) { m_loads.remove(key); }

    /// Hands the answer to everyone who joined.
    static void answer(QPromise<Value> &promise, const Value &value) {
        promise.addResult(value);
        promise.finish();
    }

private:
    QHash<Key, QFuture<Value>> m_loads;
};

} // namespace lirn
