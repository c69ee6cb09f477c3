#!/usr/bin/env bash
# The editor driven as a person would on a virtual X display: "+dB" clicked twice, then Ctrl+Z,
# Ctrl+Shift+Z and Space. After each step the screenshots are watched until they show the value
# of that step in the gain's text box (or, for Space, a lit play/stop button), with the window
# still in its own colours; after SIGTERM the saved state holds the gain of the redone step.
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

# look: a screenshot, and what the checks read of it: the hashes of the gain's text box and of the
# play/stop button, and the palette probes' colours. The look before it is kept in last_gain.
shot=0
gain_now=""
look() {
    shot=$((shot + 1))
    screenshot_as "shot-$shot"
    last_gain="$gain_now"
    gain_now="$(convert "$work/shot-$shot.png" -crop "$gain_text" +repage rgb:- | md5sum | cut -d' ' -f1)"
    play_now="$(convert "$work/shot-$shot.png" -crop "$play_stop" +repage rgb:- | md5sum | cut -d' ' -f1)"
    colours_now=""
    for p in "${probes[@]}"; do
        colours_now+="$(pixel_colour "$work/shot-$shot.png" "$p") "
    done
}
# keep <step>: the last look is the one of the step.
declare -a gain_hash play_hash probe_colours
keep() {
    gain_hash[$1]="$gain_now"
    play_hash[$1]="$play_now"
    probe_colours[$1]="$colours_now"
}

# The conditions the steps wait for. A text that has changed counts once two looks in a row agree
# on it, so that no look taken while the window repaints becomes a step's value.
gain_text_painted() { look; [ "$(text_width "$work/shot-$shot.png" "$gain_text")" -gt 10 ]; }
gain_changed_from() { look; [ "$gain_now" != "$1" ] && [ "$gain_now" = "$last_gain" ]; }
gain_shows() { look; [ "$gain_now" = "$1" ]; }
play_changed_from() { look; [ "$play_now" != "$1" ]; }
# stays <message>: a further look still shows the gain text of the last look.
stays() { local seen="$gain_now"; look; [ "$gain_now" = "$seen" ] || fail "$1"; }

wait_for "$hang_seconds" gain_text_painted || fail "the window never showed the gain's text"
keep 1                                      # 0 dB
[ "${probe_colours[1]}" != "$(printf 'srgb(0,0,0) %.0s' "${probes[@]}")" ] || fail "the window is black"

# The first click waits until the button shows the pointer over it; the second finds it there.
hover_until_shown "${plus_db[@]}" "24x20+$((X + 659))+$((Y + 513))"
xdotool click 1
wait_for "$hang_seconds" gain_changed_from "${gain_hash[1]}" || fail "the first \"+dB\" click left the gain text as it was"
keep 2                                      # +1 dB
xdotool mousemove "${plus_db[@]}" click 1
wait_for "$hang_seconds" gain_changed_from "${gain_hash[2]}" || fail "the second \"+dB\" click left the gain text as it was"
keep 3                                      # +2 dB

# The pointer leaves the button so that its hover look stays out of the later shots.
xdotool mousemove $((X + 620)) $((Y + 900))
xdotool key --window "$window" ctrl+z
wait_for "$hang_seconds" gain_shows "${gain_hash[2]}" || fail "Ctrl+Z did not bring back the gain text of the first click"
stays "the gain text changed again after Ctrl+Z"
keep 4                                      # +1 dB again
xdotool key --window "$window" ctrl+shift+z
wait_for "$hang_seconds" gain_shows "${gain_hash[3]}" || fail "Ctrl+Shift+Z did not bring back the gain text of the second click"
stays "the gain text changed again after Ctrl+Shift+Z"
keep 5                                      # +2 dB again
[ "${play_hash[5]}" = "${play_hash[1]}" ] || fail "the play/stop button changed before Space"
xdotool key --window "$window" space
wait_for "$hang_seconds" play_changed_from "${play_hash[5]}" || fail "Space did not light the play/stop button"
keep 6                                      # playing, still +2 dB
[ "${gain_hash[6]}" = "${gain_hash[3]}" ] || fail "Space changed the gain text"
stays "the gain text changed after Space"

for i in 2 3 4 5 6; do
    [ "${probe_colours[$i]}" = "${probe_colours[1]}" ] \
        || fail "screenshot of step $i: the palette probes show ${probe_colours[$i]}instead of ${probe_colours[1]}"
done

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
