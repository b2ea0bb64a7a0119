# vendor_add_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# Builds one GoogleTest program and registers each of its tests with CTest.
# Label "concurrent" marks suites that the thread-sanitizer build runs; the aggregate target
# vendor_concurrent_tests builds just those programs.
function(vendor_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    vendor_test_program_code(${T_NAME})
    gtest_discover_tests(${T_NAME} NO_PRETTY_VALUES PROPERTIES LABELS "${T_LABELS}" DISCOVERY_TIMEOUT 60)
    vendor_collect_concurrent(${T_NAME} "${T_LABELS}")
endfunction()

# The test programs' own sources compile lighter than the code they test, which keeps its
# build type's flags: light optimisation and line tables only (what sanitizer reports and
# backtraces need) halve the time their test-framework expansions take. The test framework's
# headers are compiled once, by vendor_test_headers, for every test program built with the
# same flags; a program whose flags differ (other macros the headers read, other code
# models) quietly parses the headers itself.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/vendor_test_headers.cpp
     CONTENT "// Compiles the test framework's headers once for the test programs.\n")
add_library(vendor_test_headers OBJECT ${CMAKE_BINARY_DIR}/vendor_test_headers.cpp)
target_link_libraries(vendor_test_headers PRIVATE GTest::gtest GTest::gmock)
# Compiled as the programs are (position-independent executable code), so they can use it.
set_target_properties(vendor_test_headers PROPERTIES POSITION_INDEPENDENT_CODE OFF)
target_compile_options(vendor_test_headers PRIVATE -fPIE)
target_precompile_headers(vendor_test_headers PRIVATE <gtest/gtest.h> <gmock/gmock.h>)

function(vendor_test_code_flags target)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og> -g1)
endfunction()
vendor_test_code_flags(vendor_test_headers)

# vendor_test_program_code(TARGET): a test program's sources compile as described above.
function(vendor_test_program_code target)
    vendor_test_code_flags(${target})
    target_precompile_headers(${target} REUSE_FROM vendor_test_headers)
    set_target_properties(${target} PROPERTIES PCH_WARN_INVALID OFF)
endfunction()

# vendor_collect_concurrent(TARGET LABELS [DEPENDS...]): adds TARGET, and what running it
# needs, to vendor_concurrent_tests when LABELS hold "concurrent".
if(NOT TARGET vendor_concurrent_tests)
    add_custom_target(vendor_concurrent_tests)
endif()
function(vendor_collect_concurrent target labels)
    if("concurrent" IN_LIST labels)
        add_dependencies(vendor_concurrent_tests ${target} ${ARGN})
    endif()
endfunction()

# vendor_add_benchmark(NAME name SOURCES ... LIBS ...)
function(vendor_add_benchmark)
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
    # Timings mean something in the optimised builds only: a sanitizer build builds its
    # benchmarks when they are asked for by name.
    if(VENDOR_SANITIZE)
        set_target_properties(${B_NAME} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    set_property(GLOBAL APPEND PROPERTY VENDOR_BENCHMARKS ${B_NAME})
endfunction()
