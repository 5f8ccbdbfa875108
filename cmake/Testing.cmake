# vel_add_gtest(NAME SOURCES ... LIBS ... [LABEL label]): a GoogleTest executable registered with
# CTest, every test case under one label ("threads" marks the suites run under ThreadSanitizer).
function(vel_add_gtest name)
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE VEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    include(GoogleTest)
    if(NOT ARG_LABEL)
        set(ARG_LABEL unlabelled)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 120)
endfunction()

# vel_add_qtest(NAME SOURCES ... LIBS ... [LAUNCHER CMD ...]): a QtTest executable run on the
# offscreen platform, through LAUNCHER when given (for instance inside a network namespace).
function(vel_add_qtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;LAUNCHER" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS "gui;${ARG_LABELS}" TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VEL_BIN_DIR=${PROJECT_BINARY_DIR}/bin")
endfunction()
