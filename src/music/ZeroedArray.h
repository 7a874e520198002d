#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace lirn {

/// A fixed-size array of plain values that starts out all zero bytes without writing them:
/// its memory is mapped fresh from the system, which hands out zeroed pages only when they are
/// first written. A large index array so costs nothing until it is filled, and whoever fills
/// a part (a worker thread) pays for that part alone. Movable, not copyable.
template <typename T> class ZeroedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "only plain values may start as zero bytes");

public:
    ZeroedArray() = default;
    explicit ZeroedArray(std::size_t size) : m_size(size) {
        if (size == 0)
            return;
        void *memory = mmap(nullptr, bytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        // Large pages where the system allows them: fewer page faults while filling, fewer
        // address-translation misses while reading at random.
        if (bytes() >= kLargePage)
            madvise(memory, bytes(), MADV_HUGEPAGE);
        m_data = static_cast<T *>(memory);
    }
    ZeroedArray(ZeroedArray &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
    ZeroedArray &operator=(ZeroedArray &&other) noexcept {
        if (this != &other) {
            release();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    ZeroedArray(const ZeroedArray &) = delete;
    ZeroedArray &operator=(const ZeroedArray &) = delete;
    ~ZeroedArray() { release(); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T *data() { return m_data; }
    const T *data() const { return m_data; }
    T &operator[](std::size_t i) { return m_data[i]; }
    const T &operator[](std::size_t i) const { return m_data[i]; }

private:
    static constexpr std::size_t kLargePage = std::size_t(2) << 20;

    std::size_t bytes() const { return m_size * sizeof(T); }
    void release() {
        if (m_data)
            munmap(m_data, bytes());
    }

    T *m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace lirn
