# Checks of check-vm-output.sh, sourced by it. Each takes the names of steps split into
# $steps/NAME.{out,err,rc}, prints why it failed and returns non-zero on failure.
#
# What the virtual KMS driver is known to offer: one CRTC, showing the console at 1024x768
# from boot; one connector Virtual-1 with 34 modes (a writeback connector too, but only to
# clients that ask for it, which kmsprobe does not); two encoders; ten planes (one primary,
# eight overlays, one cursor), linear buffers only.

default_names=(i915 amdgpu radeon nouveau vmwgfx omapdrm exynos tilcdc zmx sti tegra imx-drm
    rockchip atmel-hlcdc fsl-dcu-drm vc4 virtio_gpu mediatek meson pl111 stm sun4i-drm armada-drm)
titles=("Encoders:" "Connectors:" "CRTCs:" "Planes:" "Frame buffers:")
T=$'\t'
mode_1024x768="  1024x768 60 1024 1048 1184 1344 768 771 777 806 65000 flags: nhsync, nvsync; type: preferred, driver"
primary_formats="XR24 XR48 RG16"
overlay_formats="AR24 XR24 XR48 AR48 RG16"

step_output() { # STEP out|err|rc
    local file="$steps/$1.$2"
    [[ -f $file ]] || { echo "step $1 did not run" >&2; return 1; }
    cat "$file"
}

show_step() {
    echo "--- $1 exit status: $(step_output "$1" rc 2>&1)"
    echo "--- stdout:"
    step_output "$1" out 2>&1 | head -n 15
    echo "--- stderr:"
    step_output "$1" err 2>&1 | head -n 15
}

expect_rc() { # STEP STATUS
    local rc
    rc=$(step_output "$1" rc) || return 1
    [[ $rc == "$2" ]] && return 0
    echo "exit status $rc, expected $2"
    show_step "$1"
    return 1
}

expect_equal() { # WHAT EXPECTED ACTUAL
    [[ $2 == "$3" ]] && return 0
    echo "$1 differs"
    diff <(echo "$2") <(echo "$3") | head -n 30
    return 1
}

expect_no_device_found() { # STEP
    expect_rc "$1" 255 || return 1
    local name tried=""
    for name in "${default_names[@]}"; do tried+="trying to open device '$name'...failed"; done
    expect_equal "progress of the default names" "$tried" "$(step_output "$1" out | tr -d '\n')" || return 1
    step_output "$1" err | grep -qx "no device found" || { echo "no 'no device found' line"; show_step "$1"; return 1; }
}

expect_open_failure() { # STEP MODULE
    expect_rc "$1" 255 || return 1
    step_output "$1" err | grep -qE "^failed to open device '$2': .+" ||
        { echo "no open failure for '$2'"; show_step "$1"; return 1; }
    [[ -z $(step_output "$1" out) ]] || { echo "unexpected standard output"; show_step "$1"; return 1; }
}

sysfs_modes() { step_output device out | sed -n 's/^mode //p'; }

expect_device() {
    expect_rc device 0 || return 1
    local out
    out=$(step_output device out)
    grep -qx card0 <<<"$out" || { echo "no /dev/dri/card0"; return 1; }
    grep -qx "device vkms" <<<"$out" || { echo "card0 is not the vkms device"; return 1; }
    grep -qx "connector Virtual-1 connected" <<<"$out" || { echo "Virtual-1 not connected"; return 1; }
    expect_equal "sysfs mode count" 34 "$(sysfs_modes | wc -l)" || return 1
    expect_equal "first sysfs mode" 1024x768 "$(sysfs_modes | head -n 1)"
}

listing() { # STEP TITLE: the lines after TITLE up to the next title
    step_output "$1" out | awk -v want="$2" '
        $0 == "Encoders:" || $0 == "Connectors:" || $0 == "CRTCs:" || $0 == "Planes:" || $0 == "Frame buffers:" {
            inside = ($0 == want); next
        }
        inside'
}

rows() { listing "$@" | grep -E '^[0-9]'; }

crtc_id() { rows list-all "CRTCs:" | head -n 1 | cut -f 1; }

# The block of one property: its "\tID NAME:" line up to the next property or object line;
# the id is replaced by "ID" so blocks compare as text.
prop_block() { # NAME (listing on stdin)
    awk -v name="$1" '
        inside && (/^\t[0-9]+( |$)/ || /^[^\t]/ && $0 != "") { exit }
        $0 ~ "^\t[0-9]+ " name ":$" { inside = 1; sub(/^\t[0-9]+/, "\tID") }
        inside'
}

expect_listing_frame() { # STEP
    expect_rc "$1" 0 || return 1
    local out expected="" title
    out=$(step_output "$1" out)
    for title in "${titles[@]}"; do expected+="$title"$'\n'; done
    expect_equal "listing titles" "${expected%$'\n'}" \
        "$(grep -xE 'Encoders:|Connectors:|CRTCs:|Planes:|Frame buffers:' <<<"$out")" || return 1
    local headers=("id${T}crtc${T}type${T}possible crtcs${T}possible clones${T}"
        "id${T}encoder${T}status${T}${T}name${T}${T}size (mm)${T}modes${T}encoders"
        "id${T}fb${T}pos${T}size"
        "id${T}crtc${T}fb${T}CRTC x,y${T}x,y${T}gamma size${T}possible crtcs"
        "id${T}size${T}pitch")
    local i
    for i in "${!titles[@]}"; do
        expect_equal "header of ${titles[i]}" "${headers[i]}" "$(listing "$1" "${titles[i]}" | head -n 1)" || return 1
        [[ -z $(listing "$1" "${titles[i]}" | tail -n 1) ]] || { echo "${titles[i]} does not end with an empty line"; return 1; }
    done
    [[ -z $(step_output "$1" err) ]] || { echo "unexpected standard error"; show_step "$1"; return 1; }
}

expect_encoders() { # STEP
    local encoders crtc
    encoders=$(rows "$1" "Encoders:") || return 1
    crtc=$(crtc_id)
    expect_equal "encoder count" 2 "$(wc -l <<<"$encoders")" || return 1
    grep -qvE "^[0-9]+${T}[0-9]+${T}Virtual${T}0x00000001${T}0x[0-9a-f]{8}$" <<<"$encoders" &&
        { echo "malformed encoder row:"; echo "$encoders"; return 1; }
    # The Virtual-1 encoder drives the console's CRTC; the writeback encoder is idle.
    expect_equal "CRTCs of the encoders" "0 $crtc" "$(cut -f 2 <<<"$encoders" | sort -n | tr '\n' ' ' | sed 's/ $//')"
}

expect_connector_row() { # STEP
    local connectors row encoder
    connectors=$(rows "$1" "Connectors:") || return 1
    expect_equal "connector count" 1 "$(wc -l <<<"$connectors")" || return 1
    row=$(grep -E "^[0-9]+${T}[0-9]+${T}connected${T}Virtual-1      ${T}0x0${T}${T}34${T}[0-9]+$" <<<"$connectors") ||
        { echo "malformed connector row:"; cat -A <<<"$connectors"; return 1; }
    encoder=$(cut -f 2 <<<"$row")
    expect_equal "the row's encoder is its only encoder" "$encoder" "$(cut -f 8 <<<"$row")" || return 1
    rows "$1" "Encoders:" | grep -qE "^$encoder${T}$(crtc_id)${T}" ||
        { echo "encoder $encoder is not listed on CRTC $(crtc_id)"; return 1; }
}

expect_connector_modes() { # STEP
    local block modes
    block=$(listing "$1" "Connectors:" | sed -n '/^  modes:$/,/^  props:$/p')
    expect_equal "mode table header" "${T}name refresh (Hz) hdisp hss hse htot vdisp vss vse vtot)" \
        "$(sed -n 2p <<<"$block")" || return 1
    modes=$(sed '1,2d;$d' <<<"$block")
    grep -qvE '^  [^ ]+ [0-9]+( [0-9]+){9} flags: ([a-z0-9]+(, [a-z0-9]+)*)?; type: [a-z_]+(, [a-z_]+)*$' <<<"$modes" &&
        { echo "malformed mode line:"; grep -vE '^  [^ ]+ [0-9]+( [0-9]+){9} flags: ' <<<"$modes" | head -n 3; return 1; }
    expect_equal "mode names (kmsprobe against sysfs)" "$(sysfs_modes)" "$(awk '{ print $1 }' <<<"$modes")" || return 1
    expect_equal "first mode" "$mode_1024x768" "$(head -n 1 <<<"$modes")" || return 1
    expect_equal "preferred modes" 1 "$(grep -c 'type: preferred' <<<"$modes")"
}

expect_connector_props() { # STEP
    local props
    props=$(listing "$1" "Connectors:" | sed -n '/^  props:$/,$p')
    expect_equal "DPMS property" \
        "${T}ID DPMS:
${T}${T}flags: enum
${T}${T}enums: On=0 Standby=1 Suspend=2 Off=3
${T}${T}value: 0" "$(prop_block DPMS <<<"$props")" || return 1
    expect_equal "CRTC_ID property (an object: the CRTC it shows)" \
        "${T}ID CRTC_ID:
${T}${T}flags: object
${T}${T}value: $(crtc_id)" "$(prop_block CRTC_ID <<<"$props")" || return 1
    # No tiled display: the blob value dumps as an empty line, and a blob property lists
    # no blobs.
    expect_equal "TILE property" \
        "${T}ID TILE:
${T}${T}flags: immutable blob
${T}${T}blobs:

${T}${T}value:" "$(prop_block TILE <<<"$props")"
}

expect_crtcs() { # STEP
    local crtcs block
    crtcs=$(rows "$1" "CRTCs:") || return 1
    grep -qxE "[0-9]+${T}[1-9][0-9]*${T}\(0,0\)${T}\(1024x768\)" <<<"$crtcs" ||
        { echo "expected one CRTC showing a 1024x768 framebuffer at 0,0:"; echo "$crtcs"; return 1; }
    expect_equal "CRTC count" 1 "$(wc -l <<<"$crtcs")" || return 1
    block=$(listing "$1" "CRTCs:")
    expect_equal "CRTC mode" "$mode_1024x768" "$(sed -n 3p <<<"$block")" || return 1
    expect_equal "line after the mode" "  props:" "$(sed -n 4p <<<"$block")" || return 1
    expect_equal "ACTIVE property" \
        "${T}ID ACTIVE:
${T}${T}flags: range
${T}${T}values: 0 1
${T}${T}value: 1" "$(prop_block ACTIVE <<<"$block")" || return 1
    ! grep -qE "^${T}[0-9]+ GAMMA_LUT:" <<<"$block" || { echo "vkms has no gamma, yet GAMMA_LUT is listed"; return 1; }
}

# The MODE_ID blob holds the kernel's mode record: decoded from the hex dump, it must give
# the timings of the CRTC's mode line, and the dump must run 16 bytes to a line.
expect_mode_blob() { # STEP
    local block hex decoded
    block=$(listing "$1" "CRTCs:" | prop_block MODE_ID)
    expect_equal "MODE_ID property head" "${T}ID MODE_ID:
${T}${T}flags: blob
${T}${T}blobs:

${T}${T}value:" "$(sed -n 1,5p <<<"$block")" || return 1
    hex=$(sed '1,5d' <<<"$block")
    expect_equal "hex dump line lengths (68 bytes)" "32 32 32 32 8" \
        "$(awk '{ printf "%s%d", (NR > 1 ? " " : ""), length($0) - 3 }' <<<"$hex")" || return 1
    decoded=$(awk "$awk_blob_bytes"'
        { add_hex_line(substr($0, 4)) }
        END {
            name = ""
            for (i = 36; i < 68 && b[i] != 0; i++) name = name sprintf("%c", b[i])
            printf "  %s %d %d %d %d %d %d %d %d %d %d\n", name, u32(24), u16(4), u16(6), u16(8), u16(10),
                u16(14), u16(16), u16(18), u16(20), u32(0)
        }' <<<"$hex")
    expect_equal "mode decoded from the MODE_ID dump" "${mode_1024x768%% flags:*}" "$decoded"
}

# One line per plane: id crtc fb type-value formats (formats joined by "_").
plane_summary() { # STEP
    listing "$1" "Planes:" | awk -F '\t' '
        function flush() { if (id != "") print id, crtc, fb, type, formats; id = "" }
        /^[0-9]/ { flush(); id = $1; crtc = $2; fb = $3; type = "-"; formats = "-"; want_type = 0; next }
        /^  formats:/ { formats = substr($0, 12); gsub(/ /, "_", formats); next }
        /^\t[0-9]+ type:$/ { want_type = 1; next }
        want_type && /^\t\tvalue: / { type = substr($0, 10); want_type = 0 }
        END { flush() }'
}

expect_planes() { # STEP
    local planes summary fb primary expected_types
    planes=$(rows "$1" "Planes:") || return 1
    grep -qvE "^[0-9]+${T}[0-9]+${T}[0-9]+${T}0,0${T}${T}0,0${T}0       ${T}0x00000001$" <<<"$planes" &&
        { echo "malformed plane row:"; cat -A <<<"$planes" | head -n 3; return 1; }
    summary=$(plane_summary "$1")
    expected_types=$'0 8\n1 1\n2 1'
    expect_equal "plane types (value: count; 0 overlay, 1 primary, 2 cursor)" "$expected_types" \
        "$(awk '{ print $4 }' <<<"$summary" | sort | uniq -c | awk '{ print $2, $1 }')" || return 1
    fb=$(rows "$1" "CRTCs:" | cut -f 2)
    primary=$(awk '$4 == 1' <<<"$summary")
    expect_equal "primary plane: CRTC, framebuffer, formats" "$(crtc_id) $fb ${primary_formats// /_}" \
        "$(awk '{ print $2, $3, $5 }' <<<"$primary")" || return 1
    expect_equal "other planes: idle, formats" "0 0 ${overlay_formats// /_}" \
        "$(awk '$4 != 1 { print $2, $3, $5 }' <<<"$summary" | sort -u)" || return 1
    expect_equal "type property" \
        "${T}ID type:
${T}${T}flags: immutable enum
${T}${T}enums: Overlay=0 Primary=1 Cursor=2
${T}${T}value: 1" "$(listing "$1" "Planes:" | prop_block type | sed -n '1,4p')"
}

# awk functions over a blob's bytes b[0..n-1], read from the hex lines of its dump.
awk_blob_bytes='
    function hexval(h,    i, v) { v = 0; for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1; return v }
    function add_hex_line(line,    i) { for (i = 1; i < length(line); i += 2) b[n++] = hexval(substr(line, i, 2)) }
    function u16(at) { return b[at] + 256 * b[at + 1] }
    function u32(at) { return u16(at) + 65536 * u16(at + 2) }
'

# Decodes the hex dump of each IN_FORMATS blob independently and prints, per plane, the
# lines decode_in_formats should print for it, with "@@" before them.
expected_in_formats() { # STEP
    listing "$1" "Planes:" | awk "$awk_blob_bytes"'
        function bit(at, k) { return int(u32(at + 4 * int(k / 32)) / 2 ^ (k % 32)) % 2 }
        function decode(    nfmt, fmtoff, nmod, modoff, i, j, m, off, line) {
            print "@@"
            nfmt = u32(8); fmtoff = u32(12); nmod = u32(16); modoff = u32(20)
            if (fmtoff + 4 * nfmt > n || modoff + 24 * nmod > n) { print "blob too short"; return }
            for (i = 0; i < nfmt; i++) {
                line = "\t\t\t "
                for (j = 0; j < 4; j++) line = line sprintf("%c", b[fmtoff + 4 * i + j])
                line = line ": "
                for (m = 0; m < nmod; m++) {
                    off = u32(modoff + 24 * m + 8)
                    if (i >= off && i <= off + 63 && bit(modoff + 24 * m, i - off))
                        line = line " " (u32(modoff + 24 * m + 16) == 0 && u32(modoff + 24 * m + 20) == 0 ? "LINEAR" : "not-linear")
                }
                print line
            }
        }
        /^\t[0-9]+ IN_FORMATS:$/ { state = 1; next }
        state == 1 && /^\t\tvalue:$/ { state = 2; n = 0; next }
        state == 2 && /^\t\t\t[0-9a-f]+$/ { add_hex_line(substr($0, 4)); next }
        state == 2 { decode(); state = 0 }'
}

actual_in_formats() { # STEP
    listing "$1" "Planes:" | awk '
        /^\t\tin_formats blob decoded:$/ { print "@@"; inside = 1; next }
        inside && /^\t\t\t / { print; next }
        { inside = 0 }'
}

expect_in_formats() { # STEP
    local expected
    expected=$(expected_in_formats "$1")
    expect_equal "IN_FORMATS blob count" 10 "$(grep -c '^@@$' <<<"$expected")" || return 1
    expect_equal "decoded IN_FORMATS (against the blob's own bytes)" "$expected" "$(actual_in_formats "$1")" || return 1
    # The decoded lists are the plane format lists, every format linear.
    expect_equal "decoded format lists" \
        "$(plane_summary "$1" | awk '{ gsub(/_/, " ", $5); print $5 }' | sort)" \
        "$(awk '/^@@$/ { if (l != "") print substr(l, 2); l = ""; next } { l = l " " $1 } END { print substr(l, 2) }' \
            <<<"$expected" | tr -d ':' | sort)" || return 1
    ! grep -vE '^@@$|: +LINEAR$' <<<"$expected" || { echo "a format without the linear modifier"; return 1; }
}

expect_framebuffers() { # STEP
    # Framebuffers belong to the file that made them: kmsprobe's own file has none.
    expect_equal "framebuffer listing" "id${T}size${T}pitch" "$(listing "$1" "Frame buffers:" | sed '/^$/d')"
}

expect_connectors_only() { # STEP REFERENCE_STEP
    expect_rc "$1" 0 || return 1
    expect_equal "titles" "Connectors:" \
        "$(step_output "$1" out | grep -xE 'Encoders:|Connectors:|CRTCs:|Planes:|Frame buffers:')" || return 1
    expect_equal "connector listing (against the full listing)" \
        "$(listing "$2" "Connectors:")" "$(listing "$1" "Connectors:")"
}

expect_readback() { # STEP FORMAT PATTERN PLANE
    expect_rc "$1" 0 || return 1
    step_output "$1" out | grep -qxE "readback $2 $3 $4: [0-9]+x[0-9]+ pixels equal" ||
        { show_step "$1"; return 1; }
}

expect_clean_kernel_log() {
    local kernel_log
    kernel_log=$(step_output kernel-log out) || return 1
    grep -q "Initialized vkms" <<<"$kernel_log" || { echo "vkms did not initialise"; return 1; }
    ! grep -E 'WARNING:|BUG:|Oops|Call Trace|general protection' <<<"$kernel_log"
}
