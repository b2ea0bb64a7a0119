# 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu), run under
# qemu-aarch64-static.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VENDOR_CROSS_TRIPLET aarch64-linux-gnu)
set(VENDOR_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/multiarch-cross.cmake)
