#pragma once

namespace lirn::test {

/// While alive, file permissions hold for the calling thread even when the tests run as root:
/// the override of permission checks is set aside and given back afterwards. Without it, a
/// read-only file is no fault at all for root.
class EnforcedPermissions {
public:
    EnforcedPermissions();
    ~EnforcedPermissions();
    EnforcedPermissions(const EnforcedPermissions &) = delete;
    EnforcedPermissions &operator=(const EnforcedPermissions &) = delete;

    /// False when the override could not be set aside (permissions then may not hold for root).
    bool holds() const { return m_holds; }

private:
    bool m_holds = false;
    bool m_restore = false;
    /// The overrides the thread had, given back as they were.
    unsigned m_held = 0;
};

} // namespace lirn::test
