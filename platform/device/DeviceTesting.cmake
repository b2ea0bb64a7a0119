# vendor_add_device_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# As vendor_add_test, but the test program is listed and each of its tests runs inside a
# fresh emulated device (device-run with a temporary root of its own), so parallel ctest
# runs never share a root. Links platform_device_testing (<device/device_testing.h>).
# A build for another processor builds the program but registers no tests: entering the
# device starts the build's own device-enter and stand-ins, which the user-mode emulator does
# not follow into when one target program starts another.
function(vendor_add_device_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    get_property(device_run GLOBAL PROPERTY VENDOR_DEVICE_RUN)
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} platform_device_testing
        GTest::gtest GTest::gmock GTest::gtest_main)
    vendor_test_program_code(${T_NAME})
    add_dependencies(${T_NAME} platform_device)
    vendor_collect_concurrent(${T_NAME} "${T_LABELS}" platform_device)
    if(CMAKE_CROSSCOMPILING)
        set_property(GLOBAL APPEND PROPERTY VENDOR_DEVICE_SUITES_NOT_RUN ${T_NAME})
        return()
    endif()
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${device_run}")
    gtest_discover_tests(${T_NAME} PROPERTIES LABELS "${T_LABELS}" DISCOVERY_TIMEOUT 60)
endfunction()
