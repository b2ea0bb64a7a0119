# Warnings are errors for everything this repository compiles.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wno-unused-parameter -Werror)

if(VENDOR_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
elseif(VENDOR_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT VENDOR_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VENDOR_SANITIZE must be empty, 'address' or 'thread'")
endif()
