#!/usr/bin/env bash
# Runs the kernel binder transport against the kernel's own binder driver in a TCG virtual
# machine: one boot loads binder_linux, starts the context manager and runs the transport
# tests and the round-trip benchmark; the console log is judged on the host.
#
# usage: run-vm-tests.sh BUILD_DIR
#   BUILD_DIR is a build folder holding the guest programs: release (static programs) or a
#   sanitizer build (its shared libraries travel along).
#
# Environment:
#   BINDER_VM_CACHE    binder module cache (default ${XDG_CACHE_HOME:-$HOME/.cache}/binder-vm)
#   KMSPROBE_VM_CACHE  the guest kernel's cache, shared with the kmsprobe machine
#   BINDER_VM_TIMEOUT  seconds the guest may run before it is killed (default 600)
#   BINDER_VM_KEEP     folder that keeps the initramfs and the console log
#   BINDER_VM_BENCH    0 leaves the benchmark out (for slow sanitizer builds)
#   BINDER_VM_SHELL    when set, boot into a shell on this terminal instead (nothing judged)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$(cd "${1:?usage: run-vm-tests.sh BUILD_DIR}" && pwd)
cache_home=${XDG_CACHE_HOME:-${HOME:-/root}/.cache}
kernel_cache=${KMSPROBE_VM_CACHE:-$cache_home/kmsprobe-vm}
module_cache=${BINDER_VM_CACHE:-$cache_home/binder-vm}
timeout_s=${BINDER_VM_TIMEOUT:-600}

programs=("$build/platform/binder/kernel/binder-servicemanager"
    "$build/platform/binder/vmtest/binder-kernel-transport-test"
    "$build/platform/binder/vmtest/binder-roundtrip-bench")
# The programs on the NDK layer, which picks the kernel's device in the machine, sit at their
# build paths there, where their libraries and the tests' helpers are found.
dc="$build/dataconnection/tests"
ndk_test="$build/platform/binder/vmtest/binder-ndk-kernel-test"
placed=("$ndk_test" "$dc/dataconnection_two_process_tests" "$dc/dataconnection_test_service"
    "$dc/dataconnection_demo_client" "$dc/dataconnection_hostile_tests"
    "$dc/dataconnection_hostile_service")
bench=${BINDER_VM_BENCH:-1}
call_bench="$build/dataconnection/bench/dataconnection_kernel_call_bench"
((bench)) && placed+=("$call_bench")
for program in "${programs[@]}" "${placed[@]}"; do
    [[ -x $program ]] || { echo "run-vm-tests: not built: $program" >&2; exit 1; }
done

# The machine itself, and what the shared kernel preparation builds with; the project's
# setup installs whatever of it is missing.
bash "$root/scripts/setup.sh" qemu-system-x86 busybox-static cpio kmod xz-utils binutils make \
    gcc-12 linux-compiler-gcc-12-x86 libelf1 libssl3

kernel_dir=$(bash "$root/kmsprobe/vmtest/prepare-kernel.sh" "$kernel_cache")
module=$(bash "$here/prepare-binder-module.sh" "$kernel_dir" "$module_cache")

if [[ -n ${BINDER_VM_KEEP:-} ]]; then
    work=$BINDER_VM_KEEP
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

# The guest's root: busybox, /init, the module, the programs and the libraries they load.
rootfs="$work/rootfs"
rm -rf "$rootfs"
mkdir -p "$rootfs"/{bin,dev,proc,sys,tmp,lib/modules}
cp "$(command -v busybox)" "$rootfs/bin/busybox"
install -m 755 "$here/guest-init.sh" "$rootfs/init"
cp "$module" "$rootfs/lib/modules/binder_linux.ko"
install -m 755 "${programs[@]}" "$rootfs/bin/"
for program in "${placed[@]}"; do
    install -D -m 755 "$program" "$rootfs$program"
done
vintf="$root/dataconnection/vintf"
# The tests name the folder through their own source folder.
mkdir -p "$rootfs$vintf" "$rootfs$root/dataconnection/tests"
cp "$vintf"/*.xml "$rootfs$vintf/"
echo "$dc/dataconnection_two_process_tests" >"$rootfs/two-process-tests"
echo "$dc/dataconnection_hostile_tests" >"$rootfs/hostile-tests"
echo "$call_bench" >"$rootfs/kernel-call-bench"
echo "$ndk_test" >"$rootfs/ndk-test"
# ldd lists "name => /path (address)" and the loader as "/path (address)"; static programs
# list nothing.
for lib in $(for program in "${programs[@]}" "${placed[@]}"; do ldd "$program" 2>/dev/null || true; done |
    awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// && $2 ~ /^\(/ { print $1 }' | sort -u); do
    mkdir -p "$rootfs$(dirname "$lib")"
    cp -L "$lib" "$rootfs$lib"
done
(cd "$rootfs" && find . -print0 | cpio --null -o -H newc --quiet) >"$work/initramfs.cpio"

append="console=ttyS0 quiet loglevel=1 panic=-1 rdinit=/init"
((bench)) || append+=" binder.nobench"
qemu=(qemu-system-x86_64 -accel tcg -m 512 -smp 1 -nodefaults -no-reboot -display none -vga none
    -kernel "$kernel_dir/vmlinuz" -initrd "$work/initramfs.cpio")
if [[ -n ${BINDER_VM_SHELL:-} ]]; then
    "${qemu[@]}" -serial mon:stdio -append "$append binder.shell"
    exit
fi

echo "run-vm-tests: booting $(cat "$kernel_dir/release") under TCG"
console="$work/console.log"
rc=0
timeout --kill-after=10 "$timeout_s" "${qemu[@]}" -monitor none -serial "file:$console" \
    -append "$append" </dev/null || rc=$?
((rc == 0)) || echo "run-vm-tests: the virtual machine ended with status $rc" >&2
bash "$here/check-vm-output.sh" "$console" "$bench" && ((rc == 0))
