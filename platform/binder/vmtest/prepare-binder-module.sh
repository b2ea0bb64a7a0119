#!/usr/bin/env bash
# Fetches the binder driver module that belongs to a prepared guest kernel and prints its path.
#
# usage: prepare-binder-module.sh KERNEL_DIR CACHE_ROOT
#
# KERNEL_DIR is a folder made by kmsprobe/vmtest/prepare-kernel.sh (named
# <kernel release>_<package version>, holding `release`). Debian builds the driver as the
# module binder_linux.ko inside the kernel image package; the module is cached as
# CACHE_ROOT/<same name>/binder_linux.ko, so later runs download nothing.
set -euo pipefail

kernel_dir=${1:?usage: prepare-binder-module.sh KERNEL_DIR CACHE_ROOT}
cache_root=${2:?usage: prepare-binder-module.sh KERNEL_DIR CACHE_ROOT}
log() { echo "prepare-binder-module: $*" >&2; }

key=$(basename "$kernel_dir")
release=$(cat "$kernel_dir/release")
pkg_version=${key#*_}
dest="$cache_root/$key"
if [[ -f $dest/binder_linux.ko ]]; then
    echo "$dest/binder_linux.ko"
    exit 0
fi

mkdir -p "$cache_root"
scratch=$(mktemp -d "$cache_root/.scratch.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
download() {
    (cd "$scratch" && apt-get download -q -o APT::Sandbox::User=root \
        "linux-image-$release=$pkg_version" >&2)
}
if ! download; then
    apt-get update -qq >&2
    download
fi
dpkg-deb -x "$scratch"/linux-image-*.deb "$scratch/root"
module=$(find "$scratch/root/lib/modules/$release" -name 'binder_linux.ko*' | head -n1)
[[ -n $module ]] || { log "no binder_linux module in linux-image-$release"; exit 1; }
case $module in
*.xz) xz -dc "$module" >"$scratch/binder_linux.ko" ;;
*.zst) zstd -qdc "$module" >"$scratch/binder_linux.ko" ;;
*) cp "$module" "$scratch/binder_linux.ko" ;;
esac
# The guest loads it with plain insmod, which resolves nothing.
depends=$(modinfo -F depends "$scratch/binder_linux.ko")
[[ -z $depends ]] || { log "binder_linux needs modules the guest lacks: $depends"; exit 1; }

mkdir -p "$scratch/out"
strip --strip-debug -o "$scratch/out/binder_linux.ko" "$scratch/binder_linux.ko"
# Older kernels' folders are of no further use once the archive has moved on.
find "$cache_root" -mindepth 1 -maxdepth 1 -type d ! -name '.scratch.*' ! -name "$key" -exec rm -rf {} +
mv -T "$scratch/out" "$dest" 2>/dev/null || [[ -f $dest/binder_linux.ko ]]
log "binder module ready for $release"
echo "$dest/binder_linux.ko"
