# Mode-setting checks of check-vm-output.sh, sourced by it after listing-checks.sh. The guest
# reports the object ids it used in step "ids" (connector, crtc, primary, overlay).

id_of() { step_output ids out | tr ' ' '\n' | sed -n "s/^$1=//p"; }

expect_text() { # STEP out|err EXPECTED: the whole stream
    local actual
    actual=$(step_output "$1" "$2") || return 1
    expect_equal "$1 std$2" "$3" "$actual" || { show_step "$1"; return 1; }
}

expect_line() { # STEP out|err REGEX: some line matches
    step_output "$1" "$2" | grep -qE "$3" && return 0
    echo "no line of std$2 matches: $3"
    show_step "$1"
    return 1
}

no_line() { # STEP out|err REGEX: no line matches
    ! step_output "$1" "$2" | grep -qE "$3" && return 0
    echo "a line of std$2 matches: $3"
    show_step "$1"
    return 1
}

gamma_line="^failed to set gamma: .+"

# A run that waited for its key and ended well, with the mode line on stdout and nothing on
# stderr but the gamma message (the driver has no GAMMA_LUT and no legacy gamma) and EXTRA.
expect_mode_set() { # STEP MODE_LINE [EXTRA_STDERR_REGEX]
    expect_rc "$1" 0 && expect_text "$1" out "$2" || return 1
    local unexpected
    unexpected=$(step_output "$1" err | grep -vE "$gamma_line${3:+|$3}")
    [[ -z $unexpected ]] && return 0
    echo "unexpected standard error: $unexpected"
    show_step "$1"
    return 1
}

expect_legacy_mode_by_name() {
    expect_mode_set legacy-mode-name \
        "setting mode 1024x768-60Hz@XR24 on connectors Virtual-1, crtc $(id_of crtc)" &&
        expect_line legacy-mode-name err "$gamma_line"
}

# While the mode was held: the CRTC row shows a framebuffer other than the console's, at 0,0
# and 1024x768, and the mode line is the one set.
expect_crtc_shows_mode() {
    local console row fb
    console=$(rows list-all "CRTCs:" | head -n 1 | cut -f 2)
    row=$(rows legacy-mode-name-crtcs "CRTCs:" | head -n 1)
    fb=$(cut -f 2 <<<"$row")
    expect_equal "CRTC row" "$(id_of crtc)${T}${fb}${T}(0,0)${T}(1024x768)" "$row" || return 1
    [[ $fb != 0 && $fb != "$console" ]] || { echo "framebuffer $fb is not kmsprobe's (console $console)"; return 1; }
    listing legacy-mode-name-crtcs "CRTCs:" | grep -qxF "$mode_1024x768" ||
        { echo "no 1024x768 mode line"; return 1; }
}

expect_legacy_mode_by_id() {
    expect_mode_set legacy-mode-id \
        "setting mode 800x600-56Hz@XR24 on connectors $(id_of connector), crtc $(id_of crtc)"
}

expect_legacy_plane() {
    expect_mode_set legacy-plane \
        "setting mode 1024x768-60Hz@XR24 on connectors Virtual-1, crtc $(id_of crtc)" \
        "^testing 200x100@XR24 overlay plane $(id_of overlay)\$" &&
        expect_line legacy-plane err "^testing 200x100@XR24 overlay plane $(id_of overlay)\$"
}

expect_shown() { # STEP
    expect_rc "$1" 0 && expect_line "$1" out "pixels equal\$"
}

expect_scaling_refused() {
    expect_rc legacy-plane-scaled 0 &&
        expect_line legacy-plane-scaled err "^testing 200x100@XR24 overlay plane $(id_of overlay)\$" &&
        expect_line legacy-plane-scaled err "^failed to enable plane: .+"
}

# The two cursor messages end in no line feed.
expect_cursor() {
    expect_mode_set legacy-cursor \
        "setting mode 1024x768-60Hz@XR24 on connectors $(id_of connector), crtc $(id_of crtc)
starting cursorcursor stopped"
}

# At least two frame-rate lines; their median within 10% of the mode's 60 Hz and none above
# 66 Hz (flips that did not wait for the vertical blank). Single lines below 54 Hz are
# vertical blanks the emulated machine missed when the host was busy.
expect_frequencies() { # STEP
    local rates median
    rates=$(step_output "$1" err | sed -n 's/^freq: \([0-9]*\.[0-9][0-9]\)Hz$/\1/p' | sort -n)
    if (($(grep -c . <<<"$rates") < 2)); then
        echo "fewer than two frame-rate lines"
        show_step "$1"
        return 1
    fi
    median=$(awk '{ r[NR] = $1 } END { print r[int((NR + 1) / 2)] }' <<<"$rates")
    if awk -v m="$median" -v top="$(tail -n 1 <<<"$rates")" 'BEGIN { exit !(m >= 54 && m <= 66 && top <= 66) }'; then
        return 0
    fi
    echo "frame rates off 60 Hz by more than 10% (median $median):" $rates
    show_step "$1"
    return 1
}

expect_legacy_flip() {
    expect_mode_set legacy-flip \
        "setting mode 1024x768-60Hz@XR24 on connectors $(id_of connector), crtc $(id_of crtc)" \
        '^freq: ' && expect_frequencies legacy-flip
}

expect_properties() {
    local crtc
    crtc=$(id_of crtc)
    expect_rc properties 0 && expect_text properties out "" &&
        expect_text properties err "Object 999 not found, can't set property
CRTC $crtc has no NOPE property
failed to set CRTC $crtc property ACTIVE to 5: Invalid argument"
}

# With -a the assignments are made at once, before any atomic request exists.
expect_properties_atomic() {
    expect_rc properties-atomic 0 && expect_text properties-atomic out "" &&
        expect_text properties-atomic err "CONNECTOR $(id_of connector) has no NOPE property"
}

expect_pipe_error() { # STEP STDERR
    expect_rc "$1" 0 && expect_text "$1" out "" && expect_text "$1" err "$2"
}

expect_atomic_plane() {
    local crtc
    crtc=$(id_of crtc)
    # Master was dropped (-d) and taken by the capture, so the clearing commit is refused.
    expect_rc atomic-plane 1 &&
        expect_text atomic-plane out "setting mode 1024x768-60Hz on connectors $(id_of connector), crtc $crtc" &&
        expect_line atomic-plane err "^testing 1024x768@XR24 on plane $(id_of primary), crtc $crtc\$" &&
        expect_line atomic-plane err "^testing 300x200@XR24 on plane $(id_of overlay), crtc $crtc\$" &&
        expect_line atomic-plane err "^Atomic Commit failed\$"
}

expect_atomic_clear() {
    local crtc
    crtc=$(id_of crtc)
    expect_mode_set atomic-clear "setting mode 1024x768-60Hz on connectors $(id_of connector), crtc $crtc" \
        "^testing 1024x768@XR24 on plane $(id_of primary), crtc $crtc\$" &&
        no_line atomic-clear err "Atomic Commit failed"
}

expect_nothing_committed() { # STEP
    expect_rc "$1" 0 && expect_text "$1" out "" && expect_text "$1" err ""
}

# Gamma is set once, not on every flip: one gamma message in all.
expect_atomic_flip() {
    local gamma
    expect_line atomic-flip out "^setting mode 1024x768-60Hz on connectors" &&
        no_line atomic-flip err "Atomic Commit failed" && expect_frequencies atomic-flip || return 1
    gamma=$(step_output atomic-flip err | grep -cE "$gamma_line")
    ((gamma == 1)) || { echo "$gamma gamma messages, expected 1"; return 1; }
}

modeset_checks() {
    check "legacy -s by connector name sets the mode" expect_legacy_mode_by_name
    check "legacy -s: the CRTC listing shows the framebuffer and size" expect_crtc_shows_mode
    check "legacy -s by connector id with a refresh rate" expect_legacy_mode_by_id
    check "legacy -P: overlay plane set, centred" expect_legacy_plane
    check "legacy -s -P -F -d: the screen equals the reference (writeback)" expect_shown legacy-plane-shown
    check "legacy -P scaled: the driver's refusal is reported" expect_scaling_refused
    check "legacy -C: cursor started and stopped" expect_cursor
    check "legacy -v: frame rate within 10% of 60 Hz, ended by a key" expect_legacy_flip
    check "-w: set, object not found, no such property, refused value" expect_properties
    check "-a -w: set at once" expect_properties_atomic
    check "-s with a missing mode skips the pipe" expect_pipe_error missing-mode \
        "failed to find mode \"123x45\" for connector $(id_of connector)"
    check "-s with an unknown CRTC skips the pipe" expect_pipe_error no-crtc "failed to find CRTC for pipe"
    check "-v without -s" expect_rc flip-without-pipe 255
    check "-a -s -P -F -d: planes set" expect_atomic_plane
    check "-a -s -P -F -d: the screen equals the reference (writeback)" expect_shown atomic-plane-shown
    check "-a -s -P: commits and clears after the key" expect_atomic_clear
    check "-a with only -s commits nothing" expect_nothing_committed atomic-only-pipe
    check "-a with only -P commits nothing" expect_nothing_committed atomic-only-plane
    check "-a -v: frame rate within 10% of 60 Hz" expect_atomic_flip
}
