# On Linux every test executable runs in a network namespace of its own with loopback alone
# (tests/lab/lab-run.sh loopback): nothing a test sends can leave the machine, whatever address
# it names. CTest and gtest_discover_tests start a target through its emulator.
function(vel_isolate_test_target name)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING)
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
            "${PROJECT_SOURCE_DIR}/tests/lab/lab-run.sh;loopback")
    endif()
endfunction()

# vel_add_gtest(NAME SOURCES ... LIBS ... [LABEL label] [RESOURCE_LOCK lock]): a GoogleTest
# executable registered with CTest, every test case under one label ("threads" marks the suites
# run under ThreadSanitizer). Each case runs as a CTest test of its own, so cases of one suite
# run side by side; a suite whose cases share units started once for the suite names a
# RESOURCE_LOCK, which runs them one at a time. Every test executable links the tests' support
# library (tests/support).
function(vel_add_gtest name)
    cmake_parse_arguments(ARG "" "LABEL;RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} vel_test_support GTest::gtest GTest::gmock
                                          GTest::gtest_main)
    vel_isolate_test_target(${name})
    include(GoogleTest)
    if(NOT ARG_LABEL)
        set(ARG_LABEL unlabelled)
    endif()
    set(lock)
    if(ARG_RESOURCE_LOCK)
        set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 120 SKIP_RETURN_CODE 77 ${lock})
endfunction()

# vel_add_qtest(NAME SOURCES ... LIBS ... [LAUNCHER CMD ...] [ARGS ...]): a QtTest executable
# run on the offscreen platform with ARGS, through LAUNCHER when given (for instance inside a
# network namespace).
function(vel_add_qtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;LAUNCHER;ARGS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} vel_test_support Qt6::Test)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    vel_isolate_test_target(${name})
    if(ARG_LAUNCHER)
        add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${name}>)
    else()
        # Named as a target, so that a cross build runs it through its emulator (Wine).
        add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "gui;${ARG_LABELS}" TIMEOUT 300
        SKIP_RETURN_CODE 77 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()
