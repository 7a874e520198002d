#include "support/EnforcedPermissions.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lirn::test {

namespace {

// Both overrides: without the second, root still reads a file that nobody may read.
constexpr unsigned kOverride = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// The overrides in effect now (the thread's own set).
unsigned heldOverrides() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    return ::syscall(SYS_capget, &header, data) == 0 ? (data[0].effective & kOverride) : 0;
}

bool setOverrides(unsigned overrides) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective = (data[0].effective & ~kOverride) | overrides;
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

EnforcedPermissions::EnforcedPermissions() : m_held(heldOverrides()) {
    if (m_held == 0) {
        m_holds = true;
        return;
    }
    m_restore = setOverrides(0);
    m_holds = m_restore;
}

EnforcedPermissions::~EnforcedPermissions() {
    if (m_restore)
        setOverrides(m_held);
}

} // namespace lirn::test
