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
    # RF card modules: 32-bit x86 cross compiler, GoogleTest's sources to build for it, the
    # table generator's interpreter (qemu-user-static above runs the 32-bit tests)
    g++-i686-linux-gnu googletest python3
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
