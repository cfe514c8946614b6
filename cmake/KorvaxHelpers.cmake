# In the sanitizer build every test, and every program a test starts, reads the leak suppressions.
set(KORVAX_TEST_SANITIZER_ENV "")
if(KORVAX_SANITIZE)
    set(KORVAX_TEST_SANITIZER_ENV ";LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan-qt.supp:print_suppressions=0")
endif()

# korvax_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest executable run by CTest, headless, with a private runtime folder and home.
function(korvax_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} korvax_testsupport GTest::gtest)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KORVAX_OUT_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_ENABLE_HIGHDPI_SCALING=0;KORVAX_BIN_DIR=${KORVAX_OUT_DIR}${KORVAX_TEST_SANITIZER_ENV}"
        TIMEOUT 300)
endfunction()

# korvax_add_x11_test(NAME): the story script NAME.sh of the calling folder, run by bash against the
# real executable in a private X server (tests/x11/xharness.sh); exit 77 means a tool is missing.
function(korvax_add_x11_test name)
    add_test(NAME x11_${name} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/${name}.sh)
    set_tests_properties(x11_${name} PROPERTIES
        ENVIRONMENT "KORVAX_BIN_DIR=${KORVAX_OUT_DIR}${KORVAX_TEST_SANITIZER_ENV}"
        SKIP_RETURN_CODE 77
        TIMEOUT 180)
endfunction()
