#!/usr/bin/env bash
# The arrangement grid driven as a person would on a virtual X display: the Arrange tab, the
# "Arrangement Grid..." button, a drag of the third part's right edge four measures to the right,
# then Ctrl+Z in the grid's window. Screenshots probe a measure just past the part's first bar
# until it shows what each step leaves: empty before the drag, covered by the longer bar after it,
# empty again after the undo.
#   usage: arrangement-grid.sh <path to ORVO>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

app="$1"

require_tools xvfb-run xdotool import convert
rerun_on_virtual_display "$0" "$@"

begin_windowed_run grid

use_library "$HOME/ORVO Library"

# Night Drive's third part (Lead) comes in at measure 5, plays 8 measures and rests 4.
template="$(dirname "$app")/resources/StarterContent/Templates/Grooves/Night Drive/Night Drive.otp"
[ -f "$template" ] || { echo "SKIP: no Night Drive starter template next to the application"; exit 77; }

open_template_window "$template"

# Fixed places of the 1240 x 1000 page: the Arrange tab and the "Arrangement Grid..." button, and
# probes of the fill of the Arrange, MIDI and Drums folder tabs, beside their captions.
xdotool mousemove $((X + 1171)) $((Y + 447)) click 1
# The pointer leaves the tabs, so that the look of a tab under it is not taken for a tab that is on.
xdotool mousemove $((X + 620)) $((Y + 900))
tab_probes=("$((X + 1135)),$((Y + 453))" "$((X + 975)),$((Y + 453))" "$((X + 1060)),$((Y + 453))")
# The template opens on its first part's page, Drums; once the click is handled, the Arrange tab is
# the one in another fill, and Drums has the fill of MIDI, a tab that was off all along.
arrange_tab_on() {
    screenshot_as tabs
    local arrange midi drums
    arrange="$(pixel_colour "$work/tabs.png" "${tab_probes[0]}")"
    midi="$(pixel_colour "$work/tabs.png" "${tab_probes[1]}")"
    drums="$(pixel_colour "$work/tabs.png" "${tab_probes[2]}")"
    [ "$arrange" != "$midi" ] && [ "$drums" = "$midi" ]
}
wait_for "$hang_seconds" arrange_tab_on || fail "clicking the Arrange tab did not show the Arrange view"
# The button just shown is clicked once it shows the pointer over it.
hover_until_shown $((X + 1147)) $((Y + 650)) "130x26+$((X + 1082))+$((Y + 637))"
xdotool click 1

wait_for_window "^Arrangement Grid$" "the Arrangement Grid window did not open"
grid="$shown_window"
eval "$(xdotool getwindowgeometry --shell "$grid" | head -n 5)"
[ "$WIDTH" -eq 980 ] && [ "$HEIGHT" -eq 300 ] || fail "the grid is ${WIDTH} x ${HEIGHT}, not 980 x 300 for four parts"

# The grid's geometry at its first opening: a 196 px name column, 26 px per measure from measure
# 1, part rows 30 px tall from y 48. Measure m begins at x = 196 + 26 (m - 1).
row_y=$((Y + 48 + 2 * 30 + 15))
measure_x() { echo $((X + 196 + 26 * ($1 - 1))); }
# probe <measure>: the middle of the measure in the Lead's row.
probe() { echo "$(( $(measure_x "$1") + 13 )),$row_y"; }

# look: a screenshot of the grid, after which covered <measure> tells whether the Lead's row shows
# a bar over the measure. The Lead's colour is amber; the empty row is a dark grey.
shot=0
look() {
    shot=$((shot + 1))
    screenshot_as "shot-$shot"
}
covered() {
    local red
    red="$(convert "$work/shot-$shot.png" -format "%[fx:int(255*p{$(probe "$1")}.r)]" info:)"
    [ "$red" -gt 120 ]
}
# The conditions the steps wait for, each on a fresh look. Measure 10 lies inside the Lead's first
# bar (measures 5 to 12) and measure 14, the Lead's first rest, just past it: a grid showing the
# first bar is painted, and then measure 14 tells whether the bar was lengthened.
lead_painted() { look; covered 10; }
lengthened() { look; covered 10 && covered 14; }
back_to_first_bar() { look; covered 10 && ! covered 14; }

wait_for "$hang_seconds" lead_painted || fail "the grid never showed the Lead's first bar over measure 10"
covered 14 && fail "measure 14 of the Lead shows a bar before the drag"

xdotool mousemove "$(measure_x 13)" "$row_y" mousedown 1
for m in 14 15 16 17; do
    xdotool mousemove "$(measure_x "$m")" "$row_y"
done
xdotool mouseup 1
xdotool mousemove "$X" $((Y + 290))
wait_for "$hang_seconds" lengthened || fail "dragging the Lead's right edge did not lengthen its bar over measure 14"

xdotool key --window "$grid" ctrl+z
wait_for "$hang_seconds" back_to_first_bar || fail "Ctrl+Z in the grid did not undo the drag"
# A further look: the undo stays, and took back no more than the drag.
back_to_first_bar || fail "after Ctrl+Z the Lead's row no longer shows its first bar alone"

terminate_and_expect_success
echo "PASS"
