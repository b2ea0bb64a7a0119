# The fuzz variant (clang) instruments everything it compiles for coverage, address and
# undefined behaviour, so the parsers under test guide the fuzzer from inside the libraries
# they live in; only the fuzzers themselves link libFuzzer's driver.
if(VENDOR_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)

    # vendor_add_fuzzer(NAME name SOURCES ... LIBS ...): one libFuzzer program.
    function(vendor_add_fuzzer)
        cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
        add_executable(${F_NAME} ${F_SOURCES})
        target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    endfunction()
endif()
