# Small helpers shared by the layer, test and benchmark folders.

# lirn_add_layer(NAME SOURCES... LINKS ...)
# One library per layer (static, or shared with LIRN_SHARED_LAYERS); LINKS names exactly the
# layers and Qt modules it may use.
function(lirn_add_layer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    if(LIRN_SHARED_LAYERS)
        add_library(lirn_${name} SHARED ${ARG_SOURCES})
    else()
        add_library(lirn_${name} STATIC ${ARG_SOURCES})
    endif()
    target_include_directories(lirn_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(lirn_${name} PUBLIC ${ARG_LINKS})
endfunction()

# What a sanitized test process (and every program it starts) runs with; see tests/sanitize/.
set(LIRN_ASAN_OPTIONS "halt_on_error=1:detect_leaks=1")
set(LIRN_SANITIZER_ENV
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitize/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${CMAKE_SOURCE_DIR}/tests/sanitize/ubsan.supp")

# lirn_add_test(NAME SOURCES... LINKS ... [KEYRING] [WEBENGINE])
# One QtTest executable registered with ctest. KEYRING runs it inside a private
# session bus with a throwaway unlocked keyring; WEBENGINE marks it as needing the
# web engine (offscreen platform, sandbox off when running as root).
function(lirn_add_test name)
    cmake_parse_arguments(ARG "KEYRING;WEBENGINE" "TIMEOUT" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test lirn_testsupport ${ARG_LINKS})
    set(cmd $<TARGET_FILE:${name}>)
    if(ARG_KEYRING)
        add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-keyring.sh ${cmd})
    else()
        add_test(NAME ${name} COMMAND ${cmd})
    endif()
    set(env "QT_QPA_PLATFORM=offscreen;LIRN_SOURCE_DIR=${CMAKE_SOURCE_DIR};LIRN_BINARY_DIR=${CMAKE_BINARY_DIR}")
    if(LIRN_SANITIZE)
        # The web engine deletes some of its own objects through a base of another size, and
        # AddressSanitizer cannot suppress that report by library: in tests that load the web
        # engine (those linking the canvas or the application) only that one check is off.
        set(asan ${LIRN_ASAN_OPTIONS})
        if(ARG_WEBENGINE OR "lirn_canvas" IN_LIST ARG_LINKS OR "lirn_app" IN_LIST ARG_LINKS)
            string(APPEND asan ":new_delete_type_mismatch=0")
        endif()
        list(APPEND env "ASAN_OPTIONS=${asan}" ${LIRN_SANITIZER_ENV})
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    if(ARG_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    else()
        set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    endif()
endfunction()
