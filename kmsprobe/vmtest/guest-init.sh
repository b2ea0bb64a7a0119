#!/bin/busybox sh
# /init of the test machine. Runs every step and prints its output between markers on the
# serial console; the host judges the output (check-vm-output.sh). Nothing is judged here,
# so a step that goes wrong still shows what it printed.
#   @@@ begin NAME / stdout / @@@ stderr / stderr / @@@ end NAME rc=STATUS uptime=SECONDS
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp

# Prints a captured stream so that the next marker starts a line of its own, also when the
# stream's last line has no line feed.
show() {
    cat "$1"
    [ -n "$(tail -c 1 "$1")" ] && echo
}

step() {
    name=$1
    shift
    "$@" >/tmp/stdout 2>/tmp/stderr
    rc=$?
    echo "@@@ begin $name"
    show /tmp/stdout
    echo "@@@ stderr"
    show /tmp/stderr
    echo "@@@ end $name rc=$rc uptime=$(cut -d ' ' -f 1 /proc/uptime)"
}

load_modules() {
    while read -r module; do
        case $module in
        vkms.ko) insmod "/lib/modules/$module" enable_cursor=1 enable_overlay=1 enable_writeback=1 ;;
        *) insmod "/lib/modules/$module" ;;
        esac || return 1
    done </lib/modules/load-order
}

describe_device() {
    ls /dev/dri
    echo "device $(basename "$(readlink /sys/class/drm/card0/device)")"
    for connector in /sys/class/drm/card0-*; do
        echo "connector ${connector#/sys/class/drm/card0-} $(cat "$connector/status")"
        sed 's/^/mode /' "$connector/modes"
    done
}

echo "@@@ guest up $(uname -r)"
step no-drm-default kmsprobe
step no-drm-module kmsprobe -M vkms
step load-modules load_modules
step device describe_device
step bogus-module kmsprobe -M no_such_driver
step list-all kmsprobe -M vkms
step list-connectors-atomic kmsprobe -M vkms -a -c
if [ -x /bin/kmsprobe-readback ]; then
    while read -r format pattern plane; do
        case $format in '#'* | '') continue ;; esac
        step "readback-$format-$pattern-$plane" kmsprobe-readback "$format" "$pattern" "$plane"
    done </readback-cases
fi
step kernel-log dmesg
echo "@@@ guest done"
poweroff -f
