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

report() { # NAME RC STDOUT STDERR
    echo "@@@ begin $1"
    show "$3"
    echo "@@@ stderr"
    show "$4"
    echo "@@@ end $1 rc=$2 uptime=$(cut -d ' ' -f 1 /proc/uptime)"
}

# Standard input is empty: a kmsprobe that waits for a key goes on at once.
step() {
    name=$1
    shift
    "$@" </dev/null >/tmp/stdout 2>/tmp/stderr
    report "$name" $? /tmp/stdout /tmp/stderr
}

# A kmsprobe that keeps the display until a key arrives: `hold NAME COMMAND...` starts it,
# waits until it has printed its mode line and a little more, and returns; steps run while it
# holds the display; `release` sends the key and reports the run as step NAME.
hold() {
    held=$1
    shift
    rm -f /tmp/key
    mkfifo /tmp/key
    "$@" </tmp/key >/tmp/held.out 2>/tmp/held.err &
    held_pid=$!
    exec 9>/tmp/key
    tries=0
    while ! grep -q "^setting mode" /tmp/held.out && [ $tries -lt 100 ]; do
        sleep 0.2
        tries=$((tries + 1))
    done
    sleep 1
}

release() {
    echo >&9
    exec 9>&-
    wait "$held_pid"
    report "$held" $? /tmp/held.out /tmp/held.err
}

# A key after SECONDS.
key_after() { # SECONDS COMMAND...
    delay=$1
    shift
    (sleep "$delay"; echo) | "$@"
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

# By hand (run-vm-tests.sh with KMSPROBE_VM_SHELL=1): the driver loaded and a shell.
if grep -q kmsprobe.shell /proc/cmdline; then
    load_modules
    echo "kmsprobe test machine: vkms is loaded; 'poweroff -f' leaves"
    setsid cttyhack sh
    poweroff -f
fi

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
# Mode setting, with the ids the listing gives.
kmsprobe -M vkms >/tmp/listing 2>/dev/null
con=$(awk -F '\t' '$4 ~ /^Virtual-1/ { print $1; exit }' /tmp/listing)
crtc=$(awk -F '\t' '/^CRTCs:/ { getline; getline; print $1; exit }' /tmp/listing)
planes=$(awk -F '\t' '/^Planes:/ { p = 1; next } /^Frame buffers:/ { p = 0 } p && /^[0-9]/ { print $1 }' /tmp/listing)
primary=$(echo "$planes" | sed -n 1p)
overlay=$(echo "$planes" | sed -n 2p)
step ids echo "connector=$con crtc=$crtc primary=$primary overlay=$overlay"
mode="1024x768"

hold legacy-mode-name kmsprobe -M vkms -s "Virtual-1:$mode"
step legacy-mode-name-crtcs kmsprobe -M vkms -p
release
step legacy-mode-id kmsprobe -M vkms -s "$con:800x600-56"
hold legacy-plane kmsprobe -M vkms -d -s "Virtual-1:$mode" -P "$overlay@$crtc:200x100" -F smpte,tiles
step legacy-plane-shown kmsprobe-readback shown XR24 smpte XR24 tiles 412 334 200 100
release
step legacy-plane-scaled kmsprobe -M vkms -s "$con:$mode" -P "$overlay@$crtc:200x100*2"
step legacy-cursor key_after 2 kmsprobe -M vkms -s "$con:$mode" -C
step legacy-flip key_after 8 kmsprobe -M vkms -s "$con:$mode" -v
step properties kmsprobe -M vkms -w "$con:DPMS:0" -w 999:DPMS:0 -w "$crtc:NOPE:1" -w "$crtc:ACTIVE:5"
step properties-atomic kmsprobe -M vkms -a -w "$con:DPMS:0" -w "$con:NOPE:1"
step missing-mode kmsprobe -M vkms -s "$con:123x45"
step no-crtc kmsprobe -M vkms -s "$con@999:$mode"
step flip-without-pipe kmsprobe -M vkms -v

hold atomic-plane kmsprobe -M vkms -a -d -s "$con:$mode" -P "$primary@$crtc:$mode" -P "$overlay@$crtc:300x200+10+20" -F tiles,smpte
step atomic-plane-shown kmsprobe-readback shown XR24 tiles XR24 smpte 10 20 300 200
release
step atomic-clear kmsprobe -M vkms -a -s "$con:$mode" -P "$primary@$crtc:$mode"
step atomic-only-pipe kmsprobe -M vkms -a -s "$con:$mode"
step atomic-only-plane kmsprobe -M vkms -a -P "$primary@$crtc:$mode"
step atomic-flip timeout -s INT 8 kmsprobe -M vkms -a -s "$con:$mode" -P "$primary@$crtc:$mode" -v

step kernel-log dmesg
echo "@@@ guest done"
poweroff -f
