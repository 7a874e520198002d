#include "support/EnforcedPermissions.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lirn::test {

namespace {

constexpr unsigned kOverride = 1u << CAP_DAC_OVERRIDE;

bool setOverride(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective = on ? (data[0].effective | kOverride) : (data[0].effective & ~kOverride);
    return ::syscall(SYS_capset, &header, data) == 0;
}

bool hasOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    return ::syscall(SYS_capget, &header, data) == 0 && (data[0].effective & kOverride) != 0;
}

} // namespace

EnforcedPermissions::EnforcedPermissions() {
    if (!hasOverride()) {
        m_holds = true;
        return;
    }
    m_restore = setOverride(false);
    m_holds = m_restore;
}

EnforcedPermissions::~EnforcedPermissions() {
    if (m_restore)
        setOverride(true);
}

} // namespace lirn::test
