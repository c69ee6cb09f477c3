#!/usr/bin/env bash
# The application on a virtual X display: its window titled "ORVO Sampler" appears, and SIGTERM,
# even with a modal folder chooser open, makes it save its state and window position and end with
# status 0. A starter template with spaces in its path is named on the command line, as
# `./orvo run` does.
#   usage: window-xvfb.sh <path to ORVO>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

app="$1"

require_tools xvfb-run xdotool
rerun_on_virtual_display "$0" "$@"

work="$(mktemp -d /tmp/orvo-e2e-window-XXXXXX)"
app_pid=""

cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

use_fresh_home
# No sound device is needed here: a JACK server of this name does not exist and none is started.
export JACK_DEFAULT_SERVER="orvo-e2e-none-$$-$RANDOM"
export JACK_NO_START_SERVER=1

args=()
template="$(find "$(dirname "$app")/resources/StarterContent/Templates" -name '*.otp' -path '* *' 2>/dev/null | sort | head -n 1 || true)"
if [ -n "$template" ]; then args+=("$template"); fi

"$app" "${args[@]}" >"$work/app.log" 2>&1 &
app_pid=$!

wait_for_main_window
grep -q "runs without a window" "$work/app.log" && fail "the application ran headless although a display exists"

# On a first start the whole 1240 x 1000 editor lies on the 1280 x 1024 screen.
eval "$(xdotool search --onlyvisible --name "^ORVO Sampler$" getwindowgeometry --shell | head -n 5)"
[ "$WIDTH" -eq 1240 ] && [ "$HEIGHT" -eq 1000 ] || fail "the window is ${WIDTH} x ${HEIGHT}, not 1240 x 1000"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 1024 ] \
    || fail "the window at $X,$Y does not lie on the screen"

# A modal window open at the quit request is closed first and the program quits on a later pass.
# With no library set up, the library question comes a moment after the window; Return answers
# "Choose Location...", which opens the folder chooser, and the quit request finds that open.
wait_for_window "^Choose your ORVO Library$" "no library question appeared"
xdotool key --window "$shown_window" Return
wait_for_window "^Choose a location for your ORVO Library$" "\"Choose Location...\" opened no folder chooser"

terminate_and_expect_success

expect_saved_processor_state
grep -q 'name="windowX"' "$settings" || fail "no window position in the settings file"

echo "PASS"
