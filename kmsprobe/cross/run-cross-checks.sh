#!/usr/bin/env bash
# Runs kmsprobe built for 64-bit ARM (the arm64 variant, build/arm64) and 32-bit ARM
# (arm-linux-gnueabihf, its own build here) under qemu-user-static: the usage text, the "no
# device found" path (this machine has no DRM device) and painted buffers, each compared byte
# for byte with the host's release build of the same sources. Builds what it runs first (only
# the programs it needs in the release and arm64 builds) and stages the 32-bit ARM build in
# out/vendor-arm; the arm64 variant stages out/vendor-arm64.
#
# usage: run-cross-checks.sh [--build-only]   (--build-only: build and stage the 32-bit ARM
# build, no checks)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
arm_build=$root/build/kmsprobe-cross/arm
targets=(kmsprobe kmsprobe-paint)

build_arm() {
    cmake -G Ninja -S "$root/kmsprobe/cross" -B "$arm_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/toolchains/arm-linux-gnueabihf.cmake" >/dev/null
    cmake --build "$arm_build" --target "${targets[@]}" >/dev/null
    rm -rf "$root/out/vendor-arm"
    cmake --install "$arm_build" --prefix "$root/out/vendor-arm" --component vendor >/dev/null
}

if [[ ${1:-} == --build-only ]]; then
    build_arm
    exit 0
fi
for variant in release arm64; do
    bash "$root/scripts/build.sh" "$variant" "${targets[@]}" >/dev/null
done
build_arm
declare -A builds=([host]=$root/build/release [arm64]=$root/build/arm64 [arm]=$arm_build)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a program of one build (through its emulator) into $work/RESULT.{out,err,rc}; PROGRAM
# is kmsprobe or paint.
run() { # BUILD RESULT PROGRAM ARGS...
    local build=$1 result=$2 program=$3 emulator=() path rc=0
    shift 3
    local -A programs=()
    while IFS='=' read -r key value; do programs[$key]=$value; done \
        <"${builds[$build]}/kmsprobe-cross-programs"
    read -r -a emulator <<<"${programs[emulator]}" || true
    path=${programs[$program]}
    "${emulator[@]}" "$path" "$@" >"$work/$result.out" 2>"$work/$result.err" </dev/null || rc=$?
    # The usage text names the program as it was started.
    sed -i "s#$path#kmsprobe#" "$work/$result.err"
    echo "$rc" >"$work/$result.rc"
}

passed=0
failed=0
check() { # WHAT ARCH RESULT_A RESULT_B [EXPECTED_RC]: same streams and status
    local what=$1 arch=$2 a=$3 b=$4 rc=${5:-}
    if cmp -s "$work/$a.out" "$work/$b.out" && cmp -s "$work/$a.err" "$work/$b.err" &&
        cmp -s "$work/$a.rc" "$work/$b.rc" && [[ -z $rc || $(cat "$work/$a.rc") == "$rc" ]] &&
        [[ -s $work/$a.out || -s $work/$a.err ]]; then
        echo "PASS $arch: $what"
        passed=$((passed + 1))
    else
        echo "FAIL $arch: $what (exit $(cat "$work/$a.rc"), host $(cat "$work/$b.rc"))"
        head -c 600 "$work/$a.err" | sed 's/^/    /'
        failed=$((failed + 1))
    fi
}

paint_cases=("YU12 smpte 641 481" "NV12 tiles 333 97" "XR24 smpte 640 480" "AR4H gradient 100 30"
    "RG16 tiles 257 13" "C8 smpte 70 36")
for name in host arm64 arm; do
    run "$name" "$name-usage" kmsprobe -h
    run "$name" "$name-nodevice" kmsprobe
    for i in "${!paint_cases[@]}"; do
        read -r -a request <<<"${paint_cases[$i]}"
        run "$name" "$name-paint-$i" paint "${request[@]}"
    done
done
for arch in arm64 arm; do
    check "usage text" "$arch" "$arch-usage" host-usage 0
    check "no device found" "$arch" "$arch-nodevice" host-nodevice 255
    for i in "${!paint_cases[@]}"; do
        check "painted ${paint_cases[$i]}" "$arch" "$arch-paint-$i" "host-paint-$i" 0
    done
done

echo "$passed passed, $failed failed"
((failed == 0 && passed > 0))
