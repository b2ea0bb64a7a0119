#!/usr/bin/env bash
# Packs the guest's whole root file system into an uncompressed initramfs.
#
# usage: make-initramfs.sh KERNEL_DIR OUT.cpio PROGRAM...
#
# The root holds the static busybox, the guest script as /init with its list of readback
# cases, the modules of KERNEL_DIR
# (see prepare-kernel.sh) under /lib/modules, and every PROGRAM under /bin together with
# the shared libraries the host's loader resolves for it.
set -euo pipefail

kernel_dir=${1:?usage: make-initramfs.sh KERNEL_DIR OUT.cpio PROGRAM...}
out=${2:?usage: make-initramfs.sh KERNEL_DIR OUT.cpio PROGRAM...}
shift 2
here=$(cd "$(dirname "$0")" && pwd)

busybox=$(command -v busybox || true)
[[ -n $busybox ]] && ! ldd "$busybox" >/dev/null 2>&1 ||
    { echo "make-initramfs: a static busybox is needed (busybox-static)" >&2; exit 1; }

rootfs=$(mktemp -d)
trap 'rm -rf "$rootfs"' EXIT
mkdir -p "$rootfs"/{bin,dev,proc,sys,tmp,lib/modules}
cp "$busybox" "$rootfs/bin/busybox"
install -m 755 "$here/guest-init.sh" "$rootfs/init"
cp "$here/readback-cases" "$rootfs/readback-cases"
cp "$kernel_dir"/modules/*.ko "$kernel_dir/load-order" "$rootfs/lib/modules/"

copy_with_libraries() {
    local program=$1 lib
    install -m 755 "$program" "$rootfs/bin/$(basename "$program")"
    ! ldd "$program" | grep 'not found' || { echo "make-initramfs: unresolved libraries of $program" >&2; exit 1; }
    # ldd prints "name => /path (addr)" for libraries and "/path (addr)" for the loader.
    for lib in $(ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }'); do
        mkdir -p "$rootfs$(dirname "$lib")"
        cp -L "$lib" "$rootfs$lib"
    done
}
for program in "$@"; do
    [[ -x $program ]] || { echo "make-initramfs: not an executable: $program" >&2; exit 1; }
    copy_with_libraries "$program"
done

(cd "$rootfs" && find . -print0 | cpio --null -o -H newc --quiet) >"$out"
