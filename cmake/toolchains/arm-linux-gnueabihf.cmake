# 32-bit ARM (hard float) Linux with Debian's cross compiler (g++-arm-linux-gnueabihf), run
# under qemu-arm-static.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VENDOR_CROSS_TRIPLET arm-linux-gnueabihf)
set(VENDOR_CROSS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/multiarch-cross.cmake)
