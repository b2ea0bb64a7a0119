# Shared part of the toolchain files for Debian's cross compilers with the target's multiarch
# development packages (libdrm-dev for its architecture). The including file sets
# CMAKE_SYSTEM_PROCESSOR, VENDOR_CROSS_TRIPLET and VENDOR_CROSS_QEMU. Programs built with it
# run on the host under the user-mode emulator; binfmt_misc need not know it, CMake runs them
# through the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VENDOR_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VENDOR_CROSS_TRIPLET}-g++)

# Target libraries live in the multiarch folders; there is no target pkg-config wrapper.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${VENDOR_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH /usr/${VENDOR_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
# Multiarch packages keep their CMake files in /usr/lib/<triplet>/cmake, outside the cross
# prefix; the triplet in that path keeps the host's packages out.
set(CMAKE_LIBRARY_ARCHITECTURE ${VENDOR_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# -L: where the emulator takes the target's loader from. The loader and the C library must
# come from one glibc package: a loader of another build corrupts the C library's thread
# bookkeeping (the second thread created hangs). The loader looks in /lib/<triplet> first,
# so once the target's multiarch C and C++ libraries are installed (scripts/setup.sh) the
# loader comes from the host root too; otherwise all come from the cross prefix.
if(EXISTS /lib/${VENDOR_CROSS_TRIPLET}/libc.so.6
   AND EXISTS /usr/lib/${VENDOR_CROSS_TRIPLET}/libstdc++.so.6)
    set(VENDOR_CROSS_LOADER_ROOT /)
else()
    set(VENDOR_CROSS_LOADER_ROOT /usr/${VENDOR_CROSS_TRIPLET})
endif()
find_program(VENDOR_CROSS_EMULATOR ${VENDOR_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VENDOR_CROSS_EMULATOR} -L ${VENDOR_CROSS_LOADER_ROOT})
