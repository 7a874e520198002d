# Installs the helper's XDG autostart entry, decided at install time so that
# `cmake --install --prefix …` and DESTDIR are followed:
# - LIRN_AUTOSTART_DIR, when set, wins;
# - a prefix inside the home folder is a per-user install: $XDG_CONFIG_HOME/autostart
#   (~/.config/autostart), where the user's session looks;
# - any other prefix keeps the entry within it, under its configuration folder, as a package
#   does: <sysconfdir>/xdg/autostart, which GNU's rule makes /etc/xdg/autostart for /usr and
#   <prefix>/etc/xdg/autostart for /usr/local or /opt/… .
# The entry starts the helper by its full installed path, so no PATH setting is needed.
# Expects LIRN_AUTOSTART_TEMPLATE, LIRN_AUTOSTART_STAGING, LIRN_INSTALL_BINDIR,
# CMAKE_INSTALL_SYSCONFDIR and CMAKE_INSTALL_LIBDIR (the configured, relative forms).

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
        include(GNUInstallDirs)
        GNUInstallDirs_get_absolute_install_dir(sysconfdir CMAKE_INSTALL_SYSCONFDIR SYSCONFDIR)
        set(destination "${sysconfdir}/xdg/autostart")
    endif()
endif()
set(LIRN_DOCKTILE_EXEC "${CMAKE_INSTALL_PREFIX}/${LIRN_INSTALL_BINDIR}/lirn-docktile")
configure_file("${LIRN_AUTOSTART_TEMPLATE}" "${LIRN_AUTOSTART_STAGING}/lirn-docktile.desktop" @ONLY)
# file(INSTALL) puts DESTDIR before the destination, as every other install rule does.
file(INSTALL "${LIRN_AUTOSTART_STAGING}/lirn-docktile.desktop" DESTINATION "${destination}")
