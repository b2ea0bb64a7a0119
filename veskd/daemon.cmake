# The daemon program, its control-socket protocol, the client and their tests.

# Control-socket protocol and loop: free of the framework, shared with the client tests
# and the fuzzer.
add_library(veskd_protocol STATIC
    server/request.cpp
    server/root_path.cpp
    server/daemon_state.cpp
    server/conn_handler.cpp)
target_include_directories(veskd_protocol PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(veskd_protocol PUBLIC vesk_util platform_sockets)

# The client: reply splitting and result words in a library so that tests can use them.
add_library(veskctl_core STATIC veskctl/reply_stream.cpp veskctl/client.cpp)
target_include_directories(veskctl_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
add_executable(veskctl veskctl/veskctl_main.cpp)
target_link_libraries(veskctl PRIVATE veskctl_core)
install(TARGETS veskctl RUNTIME DESTINATION bin)

# The daemon proper needs the messaging framework and the collectors.
if(TARGET vesk_framework AND TARGET vesk_collectors)
    add_library(veskd_core STATIC
        modules/LogModule.cpp
        server/commands.cpp
        server/startup.cpp)
    target_link_libraries(veskd_core PUBLIC veskd_protocol vesk_framework vesk_collectors
        platform_properties)

    # The modules are static objects of their own sources: linked as objects so that each
    # is built before main, in this order, after the daemon's own globals.
    add_executable(veskd
        main.cpp
        HandleAndroidLog/HandleAndroidLog.cpp
        HandleModemLog/HandleModemLog.cpp
        HandleNetworkLog/HandleNetworkLog.cpp
        HandleOtherLog/HandleOtherLog.cpp)
    target_link_libraries(veskd PRIVATE veskd_core)
    install(TARGETS veskd RUNTIME DESTINATION bin)
    install(FILES veskd.rc DESTINATION etc/init)

    if(VENDOR_BUILD_TESTS)
        vendor_add_test(NAME veskd_module_tests
            SOURCES modules/tests/log_module_test.cpp
            LIBS veskd_core
            LABELS concurrent)
    endif()
endif()

if(VENDOR_BUILD_TESTS)
    vendor_add_test(NAME veskd_protocol_tests
        SOURCES server/tests/request_test.cpp server/tests/root_path_test.cpp
                server/tests/control_loop_test.cpp server/tests/daemon_state_test.cpp
        LIBS veskd_protocol
        LABELS concurrent)
    vendor_add_test(NAME veskctl_tests
        SOURCES veskctl/tests/reply_stream_test.cpp veskctl/tests/connection_test.cpp
        LIBS veskctl_core)
endif()

# End-to-end: the real daemon inside the emulated device, started through the launcher.
if(VENDOR_BUILD_TESTS AND TARGET veskd AND COMMAND vendor_add_device_test)
    add_library(veskd_e2e_fixture STATIC e2e/daemon_fixture.cpp)
    target_link_libraries(veskd_e2e_fixture PUBLIC veskctl_core vesk_test_support platform_device_testing
        GTest::gtest)
    target_compile_definitions(veskd_e2e_fixture PUBLIC
        VESKD_PATH="$<TARGET_FILE:veskd>" VESKCTL_PATH="$<TARGET_FILE:veskctl>"
        INITLAUNCH_PATH="$<TARGET_FILE:initlaunch>")
    # Clients racing one another and the daemon's threads: also run under the thread sanitizer.
    set(concurrent_suites hostile untrusted)
    foreach(suite protocol hostile veskctl startup untrusted)
        set(labels)
        if(suite IN_LIST concurrent_suites)
            set(labels LABELS concurrent)
        endif()
        vendor_add_device_test(NAME veskd_${suite}_e2e
            SOURCES e2e/${suite}_e2e_test.cpp
            LIBS veskd_e2e_fixture
            ${labels})
        add_dependencies(veskd_${suite}_e2e veskd veskctl initlaunch)
    endforeach()

    # Socket round trips of the daemon beside an echo server; run through device-run.
    vendor_add_benchmark(NAME veskd_daemon_bench
        SOURCES bench/daemon_bench.cpp
        LIBS veskd_e2e_fixture)
    add_dependencies(veskd_daemon_bench veskd initlaunch)
endif()

# libFuzzer target for the request parser (clang, -DVENDOR_FUZZ=ON).
if(VENDOR_FUZZ)
    vendor_add_fuzzer(NAME veskd_request_fuzzer SOURCES fuzz/request_fuzzer.cpp
                      LIBS veskd_protocol veskctl_core)
endif()
