# Shared test registration.
#
# tavio_add_test(<name>
#     SOURCES <files...>          test sources (QtTest)
#     LIBS <targets...>           libraries to link (Qt6::Test is always linked)
#     [KEYRING]                   run inside a private D-Bus session with an unlocked gnome-keyring
#     [DISPLAY]                   needs a real display (Xvfb); skipped (exit 77) without one
#     [TIMEOUT <seconds>]         default 600
#     [FIXTURES_REQUIRED <names>] CTest fixtures, e.g. test media made by ffmpeg
#     [ENV <VAR=value...>]        extra environment
#     [ENV_MODIFICATION <VAR=op:value...>]  CTest ENVIRONMENT_MODIFICATION, e.g. VAR=unset:
#     [RUN_SERIAL])
#
# Every test gets its own config/data folders (QSettings reads XDG_CONFIG_HOME once, at first use),
# runs offscreen unless it asks for a display, and defines TAVIO_TEST_DATA_DIR as the source
# folder's data/ directory.
set(TAVIO_TEST_TOOLS ${PROJECT_SOURCE_DIR}/tests/tools)

function(tavio_add_test name)
    cmake_parse_arguments(T "KEYRING;DISPLAY;RUN_SERIAL" "TIMEOUT" "SOURCES;LIBS;FIXTURES_REQUIRED;ENV;ENV_MODIFICATION" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    target_compile_definitions(${name} PRIVATE
        TAVIO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
        TAVIO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        TAVIO_BINARY_DIR="${PROJECT_BINARY_DIR}")
    tavio_warnings(${name})

    set(cmd $<TARGET_FILE:${name}>)
    if(T_KEYRING)
        set(cmd ${TAVIO_TEST_TOOLS}/run-with-keyring.sh ${cmd})
    endif()
    # The display outside the keyring's session, as on a desktop: the keyring's own window (started
    # by its bus) comes up on the test's display.
    if(T_DISPLAY)
        set(cmd ${TAVIO_TEST_TOOLS}/needs-display.sh ${cmd})
    endif()
    add_test(NAME ${name} COMMAND ${cmd})

    set(home ${PROJECT_BINARY_DIR}/test-home/${name})
    set(env
        "XDG_CONFIG_HOME=${home}/config"
        "XDG_DATA_HOME=${home}/data"
        "XDG_CACHE_HOME=${home}/cache"
        "TAVIO_CONFIG=${home}/tavio.ini"
        # use_tls=0: GCC 12's leak checker misreads the dynamic thread-local blocks of libraries loaded
        # at run time on this glibc and crashes at exit now and then ("Tracer caught signal 11").
        "LSAN_OPTIONS=suppressions=${TAVIO_TEST_TOOLS}/lsan.supp:print_suppressions=0:use_tls=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        "QT_LOGGING_RULES=qt.qpa.*=false"
        ${T_ENV})
    if(NOT T_DISPLAY)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    # Only a hang should end a test: a loaded 2-core machine runs the suite several times slower.
    # QtTest's own limit (5 minutes a test function, all its rows together) ends a hang 30 s before
    # CTest would, with the stacks of every thread.
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    math(EXPR function_timeout_ms "(${T_TIMEOUT} - 30) * 1000")
    list(APPEND env "QTEST_FUNCTION_TIMEOUT=${function_timeout_ms}")
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${env}"
        TIMEOUT ${T_TIMEOUT}
        SKIP_RETURN_CODE 77)
    if(T_ENV_MODIFICATION)
        # e.g. "DBUS_SESSION_BUS_ADDRESS=unset:" to take a variable away
        set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "${T_ENV_MODIFICATION}")
    endif()
    if(T_FIXTURES_REQUIRED)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES_REQUIRED}")
    endif()
    if(T_RUN_SERIAL)
        set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
endfunction()

