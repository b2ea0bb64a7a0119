# Tests and benchmarks of the settings file, the collectors and the storage manager.
# Folder and file helpers shared by these and the daemon's end-to-end tests.
add_library(vesk_test_support STATIC tests/temp_tree.cpp tests/pattern_match.cpp)
target_link_libraries(vesk_test_support PUBLIC vesk_util)

vendor_add_test(NAME vesk_util_tests
    SOURCES tests/format_test.cpp tests/log_config_test.cpp tests/log_level_test.cpp
            tests/storage_test.cpp tests/space_manager_test.cpp tests/run_command_test.cpp
            tests/kernel_log_copier_test.cpp
    LIBS vesk_collectors vesk_test_support
    LABELS concurrent)

if(COMMAND vendor_add_device_test)
    vendor_add_device_test(NAME vesk_collectors_device_tests
        SOURCES tests/collectors_device_test.cpp
        LIBS vesk_collectors vesk_test_support
        LABELS concurrent)
endif()

vendor_add_benchmark(NAME vesk_collectors_bench
    SOURCES bench/collectors_bench.cpp
    LIBS vesk_collectors vesk_test_support)
