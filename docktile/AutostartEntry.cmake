# Installs the helper's XDG autostart entry where the desktop session looks for it, decided at
# install time so that `cmake --install --prefix …` is followed:
# - LIRN_AUTOSTART_DIR, when set, wins;
# - a prefix inside the home folder is a per-user install: $XDG_CONFIG_HOME/autostart
#   (~/.config/autostart);
# - any other prefix is a system install: /etc/xdg/autostart, the system-wide autostart folder
#   of every XDG desktop (a prefix's own etc/xdg is not on the session's search path).
# The entry starts the helper by its full installed path, so no PATH setting is needed.
# Expects LIRN_AUTOSTART_TEMPLATE, LIRN_AUTOSTART_STAGING and LIRN_INSTALL_BINDIR (relative).

set(destination "${LIRN_AUTOSTART_DIR}")
if(destination STREQUAL "")
    set(home "$ENV{HOME}")
    string(FIND "${CMAKE_INSTALL_PREFIX}/" "${home}/" at)
    if(NOT home STREQUAL "" AND at EQUAL 0)
        set(config "$ENV{XDG_CONFIG_HOME}")
        if(config STREQUAL "")
            set(config "${home}/.config")
        endif()
        set(destination "${config}/autostart")
    else()
        set(destination "/etc/xdg/autostart")
    endif()
endif()
set(LIRN_DOCKTILE_EXEC "${CMAKE_INSTALL_PREFIX}/${LIRN_INSTALL_BINDIR}/lirn-docktile")
configure_file("${LIRN_AUTOSTART_TEMPLATE}" "${LIRN_AUTOSTART_STAGING}/lirn-docktile.desktop" @ONLY)
file(INSTALL "${LIRN_AUTOSTART_STAGING}/lirn-docktile.desktop" DESTINATION "${destination}")
