#!/usr/bin/env bash
# The editor driven as a person would on a virtual X display: "+dB" clicked twice, then Ctrl+Z,
# Ctrl+Shift+Z and Space. After each step a screenshot shows the window still in its own colours
# and the gain's text box showing the value of that step; after SIGTERM the saved state holds the
# gain of the redone step.
#   usage: editor-gain-undo.sh <path to ORVO>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

app="$1"

require_tools xvfb-run xdotool import convert python3
rerun_on_virtual_display "$0" "$@"

begin_windowed_run gain

use_library "$HOME/ORVO Library"

template="$(find "$(dirname "$app")/resources/StarterContent/Templates" -name '*.otp' 2>/dev/null | sort | head -n 1 || true)"
[ -n "$template" ] || { echo "SKIP: no starter template next to the application"; exit 77; }

# The template's load sets the gain to 0 dB.
open_template_window "$template"

# Fixed places of the 1240 x 1000 page: the "+dB" button's centre, the gain's text box, and two
# palette probes (the header's background and the body's background).
plus_db=($((X + 671)) $((Y + 523)))
gain_text="60x26+$((X + 590))+$((Y + 506))"
play_stop="280x44+$((X + 540))+$((Y + 130))"
probes=("$((X + 330)),$((Y + 8))" "$((X + 620)),$((Y + 620))")

shot=0
screenshot() {
    shot=$((shot + 1))
    sleep 0.6
    import -window root "$work/shot-$shot.png"
    convert "$work/shot-$shot.png" -crop "$gain_text" +repage "$work/gain-$shot.png"
    gain_hash[$shot]="$(convert "$work/gain-$shot.png" rgb:- | md5sum | cut -d' ' -f1)"
    play_hash[$shot]="$(convert "$work/shot-$shot.png" -crop "$play_stop" +repage rgb:- | md5sum | cut -d' ' -f1)"
    local colours=""
    for p in "${probes[@]}"; do
        colours+="$(convert "$work/shot-$shot.png" -format "%[pixel:p{$p}]" info:) "
    done
    probe_colours[$shot]="$colours"
}
declare -a gain_hash play_hash probe_colours

screenshot                                 # 1: 0 dB
xdotool mousemove "${plus_db[@]}" click 1
screenshot                                 # 2: +1 dB
xdotool mousemove "${plus_db[@]}" click 1
screenshot                                 # 3: +2 dB
# The pointer leaves the button so that its hover look stays out of the later shots.
xdotool mousemove $((X + 620)) $((Y + 900))
xdotool key --window "$window" ctrl+z
screenshot                                 # 4: +1 dB again
xdotool key --window "$window" ctrl+shift+z
screenshot                                 # 5: +2 dB again
xdotool key --window "$window" space
screenshot                                 # 6: playing, still +2 dB

for i in 2 3 4 5 6; do
    [ "${probe_colours[$i]}" = "${probe_colours[1]}" ] \
        || fail "screenshot $i: the palette probes show ${probe_colours[$i]}instead of ${probe_colours[1]}"
done
[ "${probe_colours[1]}" != "$(printf 'srgb(0,0,0) %.0s' "${probes[@]}")" ] || fail "the window is black"
[ "${gain_hash[2]}" != "${gain_hash[1]}" ] || fail "the first \"+dB\" click left the gain text as it was"
[ "${gain_hash[3]}" != "${gain_hash[2]}" ] || fail "the second \"+dB\" click left the gain text as it was"
[ "${gain_hash[4]}" = "${gain_hash[2]}" ] || fail "Ctrl+Z did not bring back the gain text of the first click"
[ "${gain_hash[5]}" = "${gain_hash[3]}" ] || fail "Ctrl+Shift+Z did not bring back the gain text of the second click"
[ "${gain_hash[6]}" = "${gain_hash[3]}" ] || fail "Space changed the gain text"
[ "${play_hash[5]}" = "${play_hash[1]}" ] || fail "the play/stop button changed before Space"
[ "${play_hash[6]}" != "${play_hash[5]}" ] || fail "Space did not light the play/stop button"

terminate_and_expect_success
expect_saved_processor_state

# The gain is a PARAM element of the saved state's XML.
gain="$(saved_processor_state | python3 -c '
import re, sys
match = re.search(rb"<PARAM id=\"masterGain\" value=\"([^\"]+)\"", sys.stdin.buffer.read())
print(match.group(1).decode() if match else "none")')"
python3 -c "import sys; sys.exit(0 if abs(float('$gain') - 2.0) < 1e-3 else 1)" 2>/dev/null \
    || fail "the saved master gain is $gain dB, not 2 dB"

echo "PASS"
