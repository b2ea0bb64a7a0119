#!/bin/busybox sh
# /init of the binder test machine: loads the kernel's binder driver, starts the context
# manager on /dev/vndbinder and runs the guest programs, each between markers on the serial
# console for the host to judge (check-vm-output.sh):
#   @@@ begin NAME / output (stdout and stderr) / @@@ end NAME rc=STATUS
/bin/busybox --install -s /bin
export PATH=/bin
# No file system over /tmp: the root is already writable, and programs placed at their build
# paths may live below /tmp.
for fs in proc:/proc sysfs:/sys devtmpfs:/dev; do
    mount -t "${fs%%:*}" "${fs%%:*}" "${fs#*:}"
done

step() {
    name=$1
    shift
    echo "@@@ begin $name"
    "$@" </dev/null >/tmp/step.out 2>&1
    rc=$?
    cat /tmp/step.out
    [ -n "$(tail -c 1 /tmp/step.out)" ] && echo
    echo "@@@ end $name rc=$rc"
}

load_driver() { insmod /lib/modules/binder_linux.ko devices=binder,hwbinder,vndbinder; }
list_devices() { ls -l /dev/binder /dev/hwbinder /dev/vndbinder; }
start_manager() {
    : >/tmp/manager.log
    binder-servicemanager /dev/vndbinder >>/tmp/manager.log 2>&1 &
    tries=0
    while ! grep -q "^binder-servicemanager: serving" /tmp/manager.log && [ $tries -lt 50 ]; do
        sleep 0.2
        tries=$((tries + 1))
    done
    cat /tmp/manager.log
}

if grep -q binder.shell /proc/cmdline; then
    load_driver && start_manager
    echo "binder test machine: the driver and the context manager run; 'poweroff -f' leaves"
    setsid cttyhack sh
    poweroff -f
fi

echo "@@@ guest up $(uname -r)"
step load-driver load_driver
step devices list_devices
step context-manager start_manager
step transport-test timeout 180 binder-kernel-transport-test
step ndk-test timeout 120 "$(cat /ndk-test)"
step two-process-test timeout 300 "$(cat /two-process-tests)"
step hostile-test timeout 120 "$(cat /hostile-tests)"
if ! grep -q binder.nobench /proc/cmdline; then
    step roundtrip-bench timeout 300 binder-roundtrip-bench
    step kernel-call-bench timeout 300 "$(cat /kernel-call-bench)"
fi
step kernel-log dmesg
echo "@@@ guest done"
poweroff -f
