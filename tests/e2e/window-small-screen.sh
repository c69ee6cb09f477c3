#!/usr/bin/env bash
# The application on a 1366 x 768 screen, less tall than its 1240 x 1000 window: on a first start,
# centred across the screen, and at positions saved on a larger screen (off this one's bottom, top
# and right), the window's top lies at the top of the screen, with the header under it, and the
# window lies across the screen. Then the same under openbox, whose frame with the title bar lies on
# the screen too; without openbox that half is skipped.
#   usage: window-small-screen.sh <path to ORVO>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

app="$1"

require_tools xvfb-run xdotool xwininfo xprop
virtual_screen=1366x768
rerun_on_virtual_display "$0" "$@"

screen_width=1366
screen_height=768
# The editor's header, with the template and instrument menus, the key and the settings button.
header_height=75

wm_pid=""
stop_window_manager() {
    [ -n "$wm_pid" ] || return 0
    stop_helper "$wm_pid"
    wm_pid=""
}

begin_windowed_run small-screen
trap 'stop_window_manager; end_windowed_run' EXIT
use_library "$work/library"

# Each case: what it is, then the saved windowX and windowY ("-" for none) and where the window's
# left edge goes, or "right" where the frame's right edge goes to the screen's. The window is taller
# than the screen, so its frame's top goes to the screen's top in every case.
cases=(
    "a first start, centred across: -   -    63"
    "a position off the bottom:     100 700  100"
    "a position off the top:        100 -600 100"
    "a position off the right:      640 20   right"
)

# Starts the application with the saved position "$1" "$2" ("-" for none) and sets $window.
start_at_saved_position() {
    if [ "$1" = - ]; then
        write_settings "Orvo Sampler"
    else
        write_settings "Orvo Sampler" "windowX=$1" "windowY=$2"
    fi
    "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    wait_for_main_window
    window="$shown_window"
}

# Reads where the window $window is: LEFT, TOP, WIDTH and HEIGHT of the window itself, and of the
# frame around it FRAMED (1 once a window manager has framed it), FRAME_LEFT, FRAME_TOP and
# FRAME_RIGHT. Without a frame those are the window's own edges.
read_place() {
    fail_if_application_ended
    local info extents left=0 right=0 top=0
    info="$(xwininfo -id "$window")" || return 1
    LEFT="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")"
    TOP="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")"
    WIDTH="$(sed -n 's/.*Width: *//p' <<<"$info")"
    HEIGHT="$(sed -n 's/.*Height: *//p' <<<"$info")"
    extents="$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null || true)"
    FRAMED=0
    if [[ "$extents" =~ =\ ([0-9]+),\ ([0-9]+),\ ([0-9]+),\ ([0-9]+) ]]; then
        FRAMED=1 left="${BASH_REMATCH[1]}" right="${BASH_REMATCH[2]}" top="${BASH_REMATCH[3]}"
    fi
    FRAME_LEFT=$((LEFT - left)) FRAME_TOP=$((TOP - top)) FRAME_RIGHT=$((LEFT + WIDTH + right))
    place="the window at $LEFT,$TOP, ${WIDTH} x ${HEIGHT}, in a frame from $FRAME_LEFT,$FRAME_TOP to the right edge $FRAME_RIGHT"
}

# True once the window's frame has its top at the screen's, the header below it lies on the screen
# and the frame lies across the screen with the window's left edge at "$1" (or the frame's right
# edge at the screen's, for "right"); under a window manager ("$2" is "framed") only once it has
# framed the window.
placed_as() {
    read_place || return 1
    [ "$2" != framed ] || [ "$FRAMED" -eq 1 ] || return 1
    [ "$FRAME_TOP" -eq 0 ] && [ $((TOP + header_height)) -le "$screen_height" ] \
        && [ "$FRAME_LEFT" -ge 0 ] && [ "$FRAME_RIGHT" -le "$screen_width" ] || return 1
    if [ "$1" = right ]; then [ "$FRAME_RIGHT" -eq "$screen_width" ]; else [ "$LEFT" -eq "$1" ]; fi
}

# Runs every case; "$1" is "framed" under a window manager.
run_cases() {
    local framing="${1:-}" line what saved_x saved_y x wanted
    for line in "${cases[@]}"; do
        what="${line%%:*}${framing:+, framed}"
        read -r saved_x saved_y x <<<"${line#*:}"
        wanted="the frame's top at 0 and the window's left edge at $x"
        [ "$x" = right ] && wanted="the frame's top at 0 and its right edge at $screen_width"
        start_at_saved_position "$saved_x" "$saved_y"
        wait_for "$hang_seconds" placed_as "$x" "$framing" \
            || fail "after $what, $place on the $virtual_screen screen, not with $wanted"
        [ "$WIDTH" -eq 1240 ] && [ "$HEIGHT" -eq 1000 ] || fail "after $what, the window is ${WIDTH} x ${HEIGHT}, not 1240 x 1000"
        echo "ok: $what: $place"
        terminate_and_expect_success
    done
}

run_cases

if ! command -v openbox >/dev/null; then
    echo "SKIP: openbox is not installed, so the window was not placed under a window manager"
    echo "PASS"
    exit 0
fi

openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
# From the moment openbox names itself on the root window, it is the one that maps new windows.
managing() {
    alive "$wm_pid" || fail "openbox ended while it started"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}
wait_for "$hang_seconds" managing || fail "openbox did not start"

run_cases framed

echo "PASS"
