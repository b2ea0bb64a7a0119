#!/usr/bin/env bash
# Prepares the guest kernel for the virtual KMS test machine and prints its folder.
#
# usage: prepare-kernel.sh CACHE_ROOT
#
# The folder CACHE_ROOT/<kernel release>_<package version>/ holds:
#   vmlinuz          the stock Debian kernel
#   modules/*.ko     the DRM core modules and the virtual KMS driver, built out of tree
#   load-order       one module file name per line, in insmod order
#   release          the kernel release string (uname -r of the guest)
# A complete folder is reused as it is, so later runs need no download and no build.
# Debian's kernel does not build the virtual KMS driver; it is compiled from the matching
# linux-source package against the matching headers.
set -euo pipefail

cache_root=${1:?usage: prepare-kernel.sh CACHE_ROOT}
log() { echo "prepare-kernel: $*" >&2; }

apt_updated=0
apt_update() {
    ((apt_updated)) && return 0
    log "apt-get update"
    apt-get update -qq >&2
    apt_updated=1
}

# The metapackage names the current kernel ABI; the archive keeps only that build.
resolve_kernel() {
    release=$(apt-cache depends linux-image-amd64 2>/dev/null |
        sed -n 's/^ *Depends: linux-image-\([0-9][^ ]*-amd64\)$/\1/p' | head -n1)
    [[ -n $release ]] || return 1
    pkg_version=$(apt-cache policy "linux-image-$release" | sed -n 's/^ *Candidate: //p')
    [[ -n $pkg_version && $pkg_version != "(none)" ]] || return 1
    series=${release%%.0-*}          # 6.1.0-58-amd64 -> 6.1
    abi=${release%-amd64}            # 6.1.0-58-amd64 -> 6.1.0-58
}

if ! resolve_kernel; then
    apt_update
    resolve_kernel || { log "cannot resolve the linux-image-amd64 kernel"; exit 1; }
fi

key="${release}_${pkg_version}"
dest="$cache_root/$key"
if [[ -f $dest/complete ]]; then
    log "cached kernel $key"
    echo "$dest"
    exit 0
fi

log "building kernel folder $key"
mkdir -p "$cache_root"
scratch=$(mktemp -d "$cache_root/.scratch.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

packages=("linux-image-$release" "linux-headers-$release" "linux-headers-$abi-common"
    "linux-kbuild-$series" "linux-source-$series")
download() {
    (cd "$scratch" && apt-get download -q -o APT::Sandbox::User=root \
        "${packages[@]/%/=$pkg_version}" >&2)
}
if ! download; then
    apt_update
    download
fi

root="$scratch/root"
mkdir -p "$root"
for deb in "$scratch"/linux-image-*.deb "$scratch"/linux-headers-*.deb "$scratch"/linux-kbuild-*.deb; do
    dpkg-deb -x "$deb" "$root"
done

# Only the driver folder of the kernel source tarball is needed.
src="$scratch/src"
mkdir -p "$src"
dpkg-deb --fsys-tarfile "$scratch"/linux-source-*.deb |
    tar -xO "./usr/src/linux-source-$series.tar.xz" |
    xz -dc | tar -x -C "$src" --strip-components=1 --wildcards "linux-source-$series/drivers/gpu/drm/vkms/*"
rm -f "$scratch"/*.deb

# The headers' top Makefile includes the common headers by absolute path.
headers="$root/usr/src/linux-headers-$release"
sed -i "s#include /usr/src/#include $root/usr/src/#" "$headers/Makefile"
log "building vkms.ko"
make -s -C "$headers" M="$src/drivers/gpu/drm/vkms" CONFIG_DRM_VKMS=m -j"$(nproc)" modules >&2

moddir="$root/lib/modules/$release"
mkdir -p "$moddir/extra"
cp "$src/drivers/gpu/drm/vkms/vkms.ko" "$moddir/extra/"
depmod -b "$root" "$release"

out="$scratch/out"
mkdir -p "$out/modules"
cp "$root/boot/vmlinuz-$release" "$out/vmlinuz"
echo "$release" >"$out/release"
modprobe -C /dev/null -d "$root" -S "$release" --show-depends vkms |
    while read -r verb path _; do
        [[ $verb == insmod && $path == *.ko ]] || { log "unexpected module entry: $verb $path"; exit 1; }
        strip --strip-debug -o "$out/modules/$(basename "$path")" "$path"
        basename "$path"
    done >"$out/load-order"
grep -qx vkms.ko "$out/load-order" || { log "vkms.ko missing from the load order"; exit 1; }
touch "$out/complete"

# Older kernel folders are of no further use once the archive has moved on.
find "$cache_root" -mindepth 1 -maxdepth 1 -type d ! -name '.scratch.*' ! -name "$key" -exec rm -rf {} +
# A run beside this one may have finished the same folder first; either copy will do.
mv -T "$out" "$dest" 2>/dev/null || [[ -f $dest/complete ]]
log "kernel folder ready: $(tr '\n' ' ' <"$dest/load-order")"
echo "$dest"
