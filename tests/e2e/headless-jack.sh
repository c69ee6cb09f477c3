#!/usr/bin/env bash
# The application without a display, on a dummy JACK server of its own: it starts headless,
# renders audio through JACK, and SIGTERM makes it save its state and device setup and end with
# status 0.
#   usage: headless-jack.sh <path to ORVO>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

app="$1"
require_tools jackd jack_wait jack_lsp

work="$(mktemp -d /tmp/orvo-e2e-headless-XXXXXX)"
jack_pid=""
app_pid=""

cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
    stop_jack_server
    rm -rf "$work"
}
trap cleanup EXIT

# A home of its own, no display, and a JACK server no other test or user shares.
use_fresh_home
unset DISPLAY WAYLAND_DISPLAY
start_jack_server

use_jack_device_setup

"$app" >"$work/app.log" 2>&1 &
app_pid=$!

wait_for_log_line "runs without a window" "no headless start reported"
wait_for_log_line "Audio is running on the JACK device" "the audio callback did not run on JACK"
jack_lsp -s "$JACK_DEFAULT_SERVER" 2>/dev/null | grep -q "^ORVO Sampler:out_1$" || fail "no JACK port ORVO Sampler:out_1"

terminate_and_expect_success

expect_saved_processor_state
grep -A1 'name="audioSetup"' "$settings" | grep -q '<DEVICESETUP deviceType="JACK"' || fail "no audio setup in the settings file"

echo "PASS"
