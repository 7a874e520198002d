#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace lirn {

/// The outcome of an operation that can fail with a typed error: either a value or an error.
///
///     Result<QString, KeychainError> r = co_await Keychain::readPassword(...);
///     if (!r) return r.error();
///     use(r.value());
template <typename T, typename E> class [[nodiscard]] Result {
public:
    /// A default value (needed where results are held before they arrive, e.g. QCoro::waitFor).
    Result() requires std::is_default_constructible_v<T> : m_state(std::in_place_index<0>) {}
    Result(const T &value) : m_state(std::in_place_index<0>, value) {}
    Result(T &&value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    /// The value; only valid when ok().
    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const T *operator->() const { return &std::get<0>(m_state); }
    T *operator->() { return &std::get<0>(m_state); }
    const T &operator*() const & { return std::get<0>(m_state); }
    T &operator*() & { return std::get<0>(m_state); }

    /// The error; only valid when !ok().
    const E &error() const { return std::get<1>(m_state); }

    /// The value, or fallback on failure.
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, E> m_state;
};

/// An outcome without a value: success, or a typed error.
template <typename E> class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    /// The error; only valid when !ok().
    const E &error() const { return *m_error; }

private:
    std::optional<E> m_error;
};

} // namespace lirn
