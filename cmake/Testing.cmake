# vendor_add_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# Builds one GoogleTest program and registers each of its tests with CTest.
# Label "concurrent" marks suites that the thread-sanitizer build runs; the aggregate target
# vendor_concurrent_tests builds just those programs.
function(vendor_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${T_NAME} NO_PRETTY_VALUES PROPERTIES LABELS "${T_LABELS}" DISCOVERY_TIMEOUT 60)
    vendor_collect_concurrent(${T_NAME} "${T_LABELS}")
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
    set_property(GLOBAL APPEND PROPERTY VENDOR_BENCHMARKS ${B_NAME})
endfunction()
