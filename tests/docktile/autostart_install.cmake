# The helper's autostart entry lands where the desktop session looks for it, for the prefix
# given at install time, and below DESTDIR: runs the helper folder's real install script into
# a staging folder.
# cmake -DBINARY_DIR=<build> -DWORK=<scratch> -P autostart_install.cmake

function(expect_entry prefix home folder)
    set(stage "${WORK}/stage")
    file(REMOVE_RECURSE "${stage}")
    set(ENV{DESTDIR} "${stage}")
    set(ENV{HOME} "${home}")
    unset(ENV{XDG_CONFIG_HOME})
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DCMAKE_INSTALL_PREFIX=${prefix}"
                            -P "${BINARY_DIR}/docktile/cmake_install.cmake"
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "install with prefix ${prefix} failed: ${errors}")
    endif()
    set(entry "${stage}${folder}/lirn-docktile.desktop")
    if(NOT EXISTS "${entry}")
        file(GLOB_RECURSE found RELATIVE "${stage}" "${stage}/*.desktop")
        message(FATAL_ERROR "prefix ${prefix}: no entry in ${folder}; found: ${found}")
    endif()
    file(STRINGS "${entry}" exec REGEX "^Exec=")
    if(NOT exec STREQUAL "Exec=\"${prefix}/bin/lirn-docktile\"")
        message(FATAL_ERROR "prefix ${prefix}: the entry starts ${exec}")
    endif()
    if(NOT EXISTS "${stage}${prefix}/bin/lirn-docktile")
        message(FATAL_ERROR "prefix ${prefix}: the entry names a program that was not installed")
    endif()
endfunction()

# A system prefix keeps the entry under its own configuration folder; /usr's is /etc.
expect_entry("/usr" "/home/listener" "/etc/xdg/autostart")
expect_entry("/usr/local" "/home/listener" "/usr/local/etc/xdg/autostart")
expect_entry("/tmp/x" "/home/listener" "/tmp/x/etc/xdg/autostart")
expect_entry("/opt/lirn" "/home/listener" "/etc/opt/lirn/xdg/autostart")
expect_entry("/home/listener/.local" "/home/listener" "/home/listener/.config/autostart")
# A folder beside the home folder is not inside it.
expect_entry("/home/listener2/.local" "/home/listener" "/home/listener2/.local/etc/xdg/autostart")
