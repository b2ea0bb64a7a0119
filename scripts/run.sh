#!/usr/bin/env bash
# The main job: installs what is needed, builds everything, stages the deliverables, then
# starts the log daemon on the emulated device and opens its client interactively.
# Ctrl-D leaves the client and stops the daemon; the device root stays in out/device.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh release
find out/vendor out/system -type f | sort

build=$root/build/release
device_root=$root/out/device
echo
echo "Starting veskd on the emulated device (root: out/device, daemon log: out/device/data/device/veskd.log)"
echo "Try: catch_log logcat,dmesg   then look under out/device/storage/emulated/0/Vesk/"
# Daemon and client share one device; the daemon gets its socket from the launcher as
# from init, and the client waits until the daemon listens on it.
"$build/platform/device/device-run" --root "$device_root" -- bash -c '
    "$1" -- "$2" >>/data/device/veskd.log 2>&1 &
    daemon=$!
    status=0
    "$3" -w 30 -i || status=$?
    # Collectors lead process groups of their own: end them with the daemon.
    children=$(ps -o pid= --ppid "$daemon" || true)
    kill "$daemon" 2>/dev/null
    for child in $children; do kill -9 -- "-$child" "$child" 2>/dev/null || true; done
    wait "$daemon" 2>/dev/null || true
    exit "$status"
' veskd-session "$build/platform/sockets/initlaunch" "$root/out/vendor/bin/veskd" \
    "$root/out/vendor/bin/veskctl"
echo "veskd stopped; the device root is kept in out/device"
