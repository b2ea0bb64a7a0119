#!/usr/bin/env bash
# Judges the console log of one test machine run (see guest-init.sh for its markers).
#
# usage: check-vm-output.sh CONSOLE_LOG READBACK_CASES STEPS_DIR
#
# Splits the log into STEPS_DIR/NAME.{out,err,rc}, runs every check, prints PASS/FAIL per
# check and closes with "N passed, M failed". A step that did not run fails its checks, and
# a log without the guest's closing marker fails, so a run that did nothing cannot pass.
set -uo pipefail

log=${1:?usage: check-vm-output.sh CONSOLE_LOG READBACK_CASES STEPS_DIR}
cases=${2:?usage: check-vm-output.sh CONSOLE_LOG READBACK_CASES STEPS_DIR}
steps=${3:?usage: check-vm-output.sh CONSOLE_LOG READBACK_CASES STEPS_DIR}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=listing-checks.sh
source "$here/listing-checks.sh"
# shellcheck source=modeset-checks.sh
source "$here/modeset-checks.sh"

rm -rf "$steps"
mkdir -p "$steps"
touch "$log"
tr -d '\r' <"$log" | awk -v dir="$steps" '
    /^@@@ begin / { name = $3; file = dir "/" name ".out"; printf "" > file; next }
    /^@@@ stderr$/ && name != "" { close(file); file = dir "/" name ".err"; printf "" > file; next }
    /^@@@ end / && name != "" {
        close(file); sub(/^rc=/, "", $4); print $4 > (dir "/" name ".rc"); close(dir "/" name ".rc")
        name = ""; next
    }
    name != "" { print > file }
'

passed=0
failed=0
check() {
    local name=$1 why
    shift
    if why=$("$@" 2>&1); then
        echo "PASS $name"
        passed=$((passed + 1))
    else
        echo "FAIL $name"
        [[ -z $why ]] || sed 's/^/    /' <<<"$why" | head -n 40
        failed=$((failed + 1))
    fi
}

check "guest booted" grep -q '^@@@ guest up' "$log"
check "no DRM driver: every default name tried, no device found" \
    expect_no_device_found no-drm-default
check "no DRM driver: -M vkms fails to open" expect_open_failure no-drm-module vkms
check "modules load" expect_rc load-modules 0
check "device node and connector in sysfs" expect_device
check "unknown module name fails to open" expect_open_failure bogus-module no_such_driver
check "full listing: titles and headers in order" expect_listing_frame list-all
check "encoders listing" expect_encoders list-all
check "connectors listing: Virtual-1 row" expect_connector_row list-all
check "connectors listing: modes match sysfs, preferred 1024x768" expect_connector_modes list-all
check "connectors listing: properties" expect_connector_props list-all
check "CRTCs listing" expect_crtcs list-all
check "CRTCs listing: MODE_ID blob dump" expect_mode_blob list-all
check "planes listing: rows and types" expect_planes list-all
check "planes listing: IN_FORMATS decoded as the format list" expect_in_formats list-all
check "framebuffers listing" expect_framebuffers list-all
check "-a -c lists connectors only" expect_connectors_only list-connectors-atomic list-all
while read -r format pattern plane; do
    [[ $format == '#'* || -z $format ]] && continue
    check "readback $format $pattern on the $plane plane" \
        expect_readback "readback-$format-$pattern-$plane" "$format" "$pattern" "$plane"
done <"$cases"
modeset_checks
check "kernel log free of warnings" expect_clean_kernel_log
check "guest finished every step" grep -q '^@@@ guest done' "$log"

echo "$passed passed, $failed failed"
((failed == 0 && passed > 0))
