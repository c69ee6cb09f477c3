#!/usr/bin/env bash
# The arrangement grid driven as a person would on a virtual X display: the Arrange tab, the
# "Arrangement Grid..." button, a drag of the third part's right edge four measures to the right,
# then Ctrl+Z in the grid's window. A screenshot probes a measure just past the part's first bar:
# empty before the drag, covered by the longer bar after it, empty again after the undo.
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

# Fixed places of the 1240 x 1000 page: the Arrange tab and the "Arrangement Grid..." button.
xdotool mousemove $((X + 1171)) $((Y + 447)) click 1
sleep 0.6
xdotool mousemove $((X + 1147)) $((Y + 650)) click 1

grid_shown() { xdotool search --onlyvisible --name "^Arrangement Grid$" >/dev/null 2>&1; }
wait_for 10 grid_shown || fail "the Arrangement Grid window did not open"
grid="$(xdotool search --onlyvisible --name "^Arrangement Grid$" | head -n 1)"
sleep 0.6
eval "$(xdotool getwindowgeometry --shell "$grid" | head -n 5)"
[ "$WIDTH" -eq 980 ] && [ "$HEIGHT" -eq 300 ] || fail "the grid is ${WIDTH} x ${HEIGHT}, not 980 x 300 for four parts"

# The grid's geometry at its first opening: a 196 px name column, 26 px per measure from measure
# 1, part rows 30 px tall from y 48. Measure m begins at x = 196 + 26 (m - 1).
row_y=$((Y + 48 + 2 * 30 + 15))
measure_x() { echo $((X + 196 + 26 * ($1 - 1))); }
probe="$(( $(measure_x 14) + 13 )),$row_y"   # the middle of measure 14, the Lead's first rest

shot=0
bar_shown() {
    shot=$((shot + 1))
    sleep 0.6
    import -window root "$work/shot-$shot.png"
    local red
    red="$(convert "$work/shot-$shot.png" -format "%[fx:int(255*p{$probe}.r)]" info:)"
    # The Lead's colour is amber; the empty row is a dark grey.
    [ "$red" -gt 120 ]
}

bar_shown && fail "measure 14 of the Lead shows a bar before the drag"

xdotool mousemove "$(measure_x 13)" "$row_y" mousedown 1
for m in 14 15 16 17; do
    xdotool mousemove "$(measure_x "$m")" "$row_y"
    sleep 0.1
done
xdotool mouseup 1
xdotool mousemove "$X" $((Y + 290))
bar_shown || fail "dragging the Lead's right edge did not lengthen its bar over measure 14"

xdotool key --window "$grid" ctrl+z
bar_shown && fail "Ctrl+Z in the grid did not undo the drag"

terminate_and_expect_success
echo "PASS"
