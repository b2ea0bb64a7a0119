#!/usr/bin/env bash
# Installs the build and test dependencies on a Debian 12 machine. Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libcjson-dev libdrm-dev android-liblog-dev android-libutils-dev
    util-linux procps psmisc git
    # kmsprobe for ARM: cross compilers, the targets' own libdrm (multiarch) and the emulator
    g++-aarch64-linux-gnu g++-arm-linux-gnueabihf libdrm-dev:arm64 libdrm-dev:armhf
    qemu-user-static
    # the targets' C++ library beside their multiarch C library: the emulator runs the
    # programs with the loader and libraries of those packages (cmake/toolchains)
    libstdc++6:arm64 libstdc++6:armhf
    # RF card modules: 32-bit x86 cross compiler, GoogleTest's sources to build for it, the
    # table generator's interpreter (qemu-user-static above runs the 32-bit tests)
    g++-i686-linux-gnu googletest python3
    # The arm64 variant: every deliverable and its tests, run under qemu-user-static
    libcjson-dev:arm64 android-liblog-dev:arm64 android-libutils-dev:arm64 libgtest-dev:arm64
    libgmock-dev:arm64 libbenchmark-dev:arm64
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    echo "Installing: ${missing[*]}"
    for arch in arm64 armhf; do
        dpkg --print-foreign-architectures | grep -qx "$arch" ||
            "${sudo_cmd[@]}" dpkg --add-architecture "$arch"
    done
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi

# The arm64 Android libraries load the archive codec of p7zip-full, whose packages for two
# processors cannot be installed side by side. Its arm64 library goes beside them: their run
# path names /usr/lib/p7zip (the host's codec, which the arm64 loader passes over) and then
# their own folder.
codec=/usr/lib/aarch64-linux-gnu/android/7z.so
if [[ ! -e $codec ]]; then
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    unpack=$(mktemp -d)
    chmod a+rwx "$unpack" # apt fetches as its own user
    (cd "$unpack" && apt-get download -qq p7zip-full:arm64 >/dev/null)
    dpkg-deb -x "$unpack"/p7zip-full_*_arm64.deb "$unpack/root"
    "${sudo_cmd[@]}" install -D -m 0644 "$unpack/root/usr/lib/p7zip/7z.so" "$codec"
    rm -rf "$unpack"
fi
