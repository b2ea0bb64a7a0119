#!/usr/bin/env bash
# Builds kmsprobe for 64-bit ARM (aarch64-linux-gnu) and 32-bit ARM (arm-linux-gnueabihf)
# with Debian's cross compilers, stages each beside the host's staging (out/vendor-arm64,
# out/vendor-arm), and runs the ARM programs under qemu-user-static: the usage text, the "no
# device found" path (this machine has no DRM device) and painted buffers, each compared
# byte for byte with a host build of the same sources.
#
# usage: run-cross-checks.sh [BUILD_ROOT]   (default build/kmsprobe-cross)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_root=${1:-$root/build/kmsprobe-cross}
source_dir="$root/kmsprobe/cross"

declare -A toolchains=([host]="" [arm64]=aarch64-linux-gnu [arm]=arm-linux-gnueabihf)
targets=(kmsprobe kmsprobe-paint)

build() { # NAME
    local dir="$build_root/$1" args=(-G Ninja -S "$source_dir" -B "$build_root/$1"
        -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    [[ -z ${toolchains[$1]} ]] ||
        args+=("-DCMAKE_TOOLCHAIN_FILE=$root/cmake/toolchains/${toolchains[$1]}.cmake")
    cmake "${args[@]}" >/dev/null
    cmake --build "$dir" --target "${targets[@]}" -- -j2 >/dev/null
}

for name in host arm64 arm; do
    start=$SECONDS
    build "$name"
    echo "built $name in $((SECONDS - start)) s"
done
for name in arm64 arm; do
    rm -rf "$root/out/vendor-$name"
    cmake --install "$build_root/$name" --prefix "$root/out/vendor-$name" --component vendor >/dev/null
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a program of one build (through its emulator) into $work/RESULT.{out,err,rc}; PROGRAM
# is its path in the build folder.
run() { # BUILD RESULT PROGRAM ARGS...
    local build=$1 result=$2 program=$3 emulator rc=0
    shift 3
    read -r -a emulator <"$build_root/$build/emulator" || true
    "${emulator[@]}" "$build_root/$build/$program" "$@" \
        >"$work/$result.out" 2>"$work/$result.err" </dev/null || rc=$?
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
    run "$name" "$name-usage" kmsprobe/kmsprobe -h
    run "$name" "$name-nodevice" kmsprobe/kmsprobe
    for i in "${!paint_cases[@]}"; do
        read -r -a request <<<"${paint_cases[$i]}"
        run "$name" "$name-paint-$i" kmsprobe-paint "${request[@]}"
    done
done
for name in host arm64 arm; do
    # The usage text names the program as it was started.
    sed -i "s#$build_root/$name/kmsprobe/kmsprobe#kmsprobe#" "$work/$name-usage.err"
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
