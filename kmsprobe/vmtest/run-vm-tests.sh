#!/usr/bin/env bash
# Runs kmsprobe against the kernel's virtual KMS driver in a TCG virtual machine: one boot,
# a whole batch of steps in the guest, output captured over the serial console and judged
# on the host. Fails unless the guest came up, found the device and ran every step.
#
# usage: run-vm-tests.sh KMSPROBE [READBACK_HELPER]
#
# Environment:
#   KMSPROBE_VM_CACHE    kernel cache (default ${XDG_CACHE_HOME:-$HOME/.cache}/kmsprobe-vm)
#   KMSPROBE_VM_TIMEOUT  seconds the guest may run before it is killed (default 300)
#   KMSPROBE_VM_KEEP     folder that keeps the initramfs, the console log and the steps
#   KMSPROBE_VM_SHELL    when set, boot into a shell on this terminal instead (nothing judged)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
kmsprobe=${1:?usage: run-vm-tests.sh KMSPROBE [READBACK_HELPER]}
helper=${2:-}
cache=${KMSPROBE_VM_CACHE:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/kmsprobe-vm}
timeout_s=${KMSPROBE_VM_TIMEOUT:-300}

[[ -x $kmsprobe ]] || { echo "run-vm-tests: kmsprobe not found: $kmsprobe" >&2; exit 1; }
[[ -z $helper || -x $helper ]] || { echo "run-vm-tests: helper not found: $helper" >&2; exit 1; }

host_packages=(qemu-system-x86 busybox-static cpio kmod xz-utils binutils make gcc-12
    linux-compiler-gcc-12-x86 libelf1 libssl3)
missing=()
for p in "${host_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "run-vm-tests: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

kernel_dir=$(bash "$here/prepare-kernel.sh" "$cache")

if [[ -n ${KMSPROBE_VM_KEEP:-} ]]; then
    work=$KMSPROBE_VM_KEEP
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

# The helper travels under a fixed name: the guest script looks for it by that name.
programs=("$work/kmsprobe")
cp "$kmsprobe" "$work/kmsprobe"
if [[ -n $helper ]]; then
    cp "$helper" "$work/kmsprobe-readback"
    programs+=("$work/kmsprobe-readback")
fi
bash "$here/make-initramfs.sh" "$kernel_dir" "$work/initramfs.cpio" "${programs[@]}"

append="console=ttyS0 quiet loglevel=1 panic=-1 rdinit=/init"
if [[ -n ${KMSPROBE_VM_SHELL:-} ]]; then
    qemu-system-x86_64 -accel tcg -m 1024 -smp 1 -nodefaults -no-reboot -display none \
        -vga none -serial mon:stdio -kernel "$kernel_dir/vmlinuz" -initrd "$work/initramfs.cpio" \
        -append "$append kmsprobe.shell"
    exit
fi

echo "run-vm-tests: booting $(cat "$kernel_dir/release") under TCG"
console="$work/console.log"
rc=0
timeout --kill-after=10 "$timeout_s" qemu-system-x86_64 -accel tcg -m 1024 -smp 1 \
    -nodefaults -no-reboot -display none -vga none -monitor none \
    -serial "file:$console" \
    -kernel "$kernel_dir/vmlinuz" -initrd "$work/initramfs.cpio" \
    -append "$append" </dev/null || rc=$?
((rc == 0)) || echo "run-vm-tests: the virtual machine ended with status $rc" >&2

bash "$here/check-vm-output.sh" "$console" "$here/readback-cases" "$work/steps" && ((rc == 0))
