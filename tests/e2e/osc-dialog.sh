#!/usr/bin/env bash
# OSC switched on in the OSC Mapping window, then used by a real sender: the application runs on a
# virtual X display with the "Dungeon Crawl" starter template; the settings menu opens the OSC
# Mapping window, whose switch is clicked; oscsend recalls the template's "Battle" state. The
# window's status and last-received lines must grow in the screenshots, the switch must be saved
# on, the States window must mark "Battle" as the current state, and after SIGTERM the saved state
# must hold what "Battle" sets: 132 BPM with only the third part muted.
#   usage: osc-dialog.sh <path to ORVO>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

app="$1"

require_tools xvfb-run xdotool import convert python3 oscsend
rerun_on_virtual_display "$0" "$@"

begin_windowed_run oscdialog

use_library "$HOME/ORVO Library"

template="$(dirname "$app")/resources/StarterContent/Templates/Game Audio/Dungeon Crawl/Dungeon Crawl.otp"
[ -f "$template" ] || { echo "SKIP: no \"Dungeon Crawl\" starter template next to the application"; exit 77; }

# A port range of its own, below the system's ephemeral ports (osc-remote.sh takes 20000..29999),
# and OSC off until the window turns it on.
osc_port=$((10000 + RANDOM % 10000))
control_settings="$XDG_CONFIG_HOME/ORVO Audio/ORVO External Control.settings"
use_osc_port "$osc_port" 0

open_template_window "$template"

# The settings button sits at the right end of the 1240 x 1000 page's header, where the pointer
# already rests; its menu is a window of its own, named "menu", in which "OSC Mapping..." is the
# seventh row.
xdotool mousemove $((X + 1198)) $((Y + 52)) click 1
wait_for_window "^menu$" "the settings menu did not open"
menu="$shown_window"
eval "$(xdotool getwindowgeometry --shell "$menu" | head -n 5)"
# The pointer rests on the row, and Return picks the row once the menu shows it highlighted: its
# left margin then differs from the margin of the ninth row ("Set ORVO Library Location..."). A
# click is no use here: the menu ignores a click that comes within its first quarter second.
xdotool mousemove $((X + 70)) $((Y + 185))
osc_row_highlighted() {
    screenshot_as menu
    [ "$(pixel_colour "$work/menu.png" "$((X + 8)),$((Y + 185))")" != "$(pixel_colour "$work/menu.png" "$((X + 8)),$((Y + 218))")" ]
}
wait_for "$hang_seconds" osc_row_highlighted || fail "the settings menu did not highlight \"OSC Mapping...\" under the pointer"
xdotool key Return

wait_for_window "^OSC Mapping$" "\"OSC Mapping...\" opened no window titled \"OSC Mapping\""
dialog="$shown_window"
eval "$(xdotool getwindowgeometry --shell "$dialog" | head -n 5)"
dx=$X
dy=$Y

# Rows of the window's 900 x 664 content: the status line right of the switch and port field, and
# the last-received line under the address line. Each probe measures how far its text reaches.
status_row="560x26+$((dx + 330))+$((dy + 15))"
received_row="790x20+$((dx + 14))+$((dy + 71))"
# row_width <row> <name>: the width of the text in the row, from a screenshot kept as <name>.png.
row_width() {
    screenshot_as "$2"
    text_width "$work/$2.png" "$1"
}

# The window is painted once both rows show text.
lines_painted() {
    status_off="$(row_width "$status_row" off)"
    received_before="$(row_width "$received_row" nothing-received)"
    [ "$status_off" -gt 10 ] && [ "$received_before" -gt 10 ]
}
wait_for "$hang_seconds" lines_painted || fail "the OSC Mapping window never showed its status and last-received lines"

# The switch is the first control of the top row. It shows no pointer over it, but the "Clear"
# button at the right end of the second row does: the window takes clicks once that shows.
hover_until_shown $((dx + 850)) $((dy + 81)) "74x20+$((dx + 813))+$((dy + 71))"
xdotool mousemove $((dx + 60)) $((dy + 28)) click 1
switched_on() { grep -q 'name="oscEnabled" val="1"' "$control_settings"; }
wait_for "$hang_seconds" switched_on || fail "clicking the switch did not save OSC as on"
grep -q "name=\"oscPort\" val=\"$osc_port\"" "$control_settings" || fail "the saved port is not $osc_port"

# "Status: Listening on UDP port N" is about three times as long as "Status: Off".
status_grew() { status_on="$(row_width "$status_row" on)"; [ "$status_on" -gt $((status_off + 80)) ]; }
wait_for "$hang_seconds" status_grew \
    || fail "the status line did not grow after the switch (${status_off} px, then ${status_on} px)"

oscsend 127.0.0.1 "$osc_port" /orvo/state sf Battle 0

# The window refreshes its lines every 500 ms: the message's line is far longer than
# "Nothing received yet".
received_grew() { [ "$(row_width "$received_row" received)" -gt $((received_before + 120)) ]; }
wait_for "$hang_seconds" received_grew || fail "the last-received line did not show the message (${received_before} px before)"

# The States window marks the current state in its own colour: after the recall that is the
# third row, "Battle", and no longer the first, "Explore". The template button sits beside the mark
# at the left of the header; "States..." is its menu's seventh item.
eval "$(xdotool getwindowgeometry --shell "$window" | head -n 5)"
xdotool mousemove $((X + 98)) $((Y + 52)) click 1
wait_for_window "^menu$" "the template menu did not open"
xdotool key Down Down Down Down Down Down Down Return
wait_for_window "^States$" "\"States...\" opened no window titled \"States\""
states="$shown_window"
eval "$(xdotool getwindowgeometry --shell "$states" | head -n 5)"
# marked_pixels <row>: how many pixels of the current-state colour the row's name column holds.
marked_pixels() {
    convert "$work/states.png" -crop "300x28+$((X + 16))+$((Y + 102 + 28 * $1))" +repage \
        -fuzz 6% -fill "#ff0000" -opaque "#7fd0ff" -fill black +opaque "#ff0000" -fill white -opaque "#ff0000" \
        -format "%[fx:round(mean*w*h)]" info:
}
battle_marked() {
    screenshot_as states
    battle="$(marked_pixels 2)"
    [ "$battle" -gt 20 ]
}
wait_for "$hang_seconds" battle_marked \
    || fail "the States window does not mark \"Battle\" as current (${battle} marked pixels on its row)"
explore="$(marked_pixels 0)"
[ "$explore" -lt 5 ] || fail "the States window marks \"Explore\" beside \"Battle\" (${explore} marked pixels on its row)"

terminate_and_expect_success
expect_saved_processor_state

# "Battle" sets the tempo parameter to 132 BPM and mutes the third part alone ("Explore", applied
# when the template loaded, runs at 84 BPM with the fourth and fifth parts muted).
saved_processor_state | python3 -c '
import re, sys
raw = sys.stdin.buffer.read()
tempo = re.search(rb"<PARAM id=\"generativeTempo\" value=\"([^\"]+)\"", raw)
muted = re.search(rb"mutedParts=\"([^\"]*)\"", raw)
found = (float(tempo.group(1)) if tempo else None, muted.group(1).decode() if muted else None)
print("saved tempo and muted parts:", found)
sys.exit(0 if found == (132.0, "2") else 1)' || fail "the saved state does not hold the recalled \"Battle\" state"

echo "PASS"
