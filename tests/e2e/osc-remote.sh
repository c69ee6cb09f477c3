#!/usr/bin/env bash
# Remote control with real peers: the application runs headless on a dummy JACK server of its own
# with OSC switched on and a fresh library holding the starter content. oscsend preloads and loads
# a starter template and starts playback, oscdump receives the progress and ready replies on port
# 8001, and jack_rec records the output, which must not be silent.
#   usage: osc-remote.sh <path to ORVO>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

app="$1"
for tool in jackd jack_wait jack_rec oscsend oscdump sox; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work="$(mktemp -d /tmp/orvo-e2e-osc-XXXXXX)"
jack_pid=""
app_pid=""
dump_pid=""

cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
    [ -n "$dump_pid" ] && kill -KILL "$dump_pid" 2>/dev/null || true
    stop_jack_server
    rm -rf "$work"
}
trap cleanup EXIT

use_fresh_home
unset DISPLAY WAYLAND_DISPLAY
start_jack_server

osc_port=$((20000 + RANDOM % 10000))
library="$work/library"
# A library the user has set up: the installation fills it only when its folders exist.
mkdir -p "$library/ORVO Sample Libraries/Instruments" "$library/Templates"

use_jack_device_setup

use_osc_port "$osc_port"

use_library "$library"

# Replies go to the sender's address at port 8001, whatever port the request came from.
stdbuf -oL oscdump 8001 >"$work/replies.log" 2>&1 &
dump_pid=$!

"$app" >"$work/app.log" 2>&1 &
app_pid=$!

running() { alive "$app_pid" || fail "the application ended early"; grep -q "$1" "$work/app.log"; }
wait_for 30 running "Audio is running on the JACK device" || fail "the audio callback did not run on JACK"

template="Dungeon Crawl"
installed() { [ -f "$library/Templates/Game Audio/$template/$template.otp" ]; }
wait_for 60 installed || fail "the starter content was not installed into the library"
# The installation copies the instruments after the templates; give it time to finish.
instruments_settled() { [ "$(ls "$library/ORVO Sample Libraries/Instruments" | wc -l)" -ge 8 ]; }
wait_for 60 instruments_settled || fail "the starter instruments were not installed"
sleep 2

send() { oscsend 127.0.0.1 "$osc_port" "$@"; }

send /orvo/template/preload s "$template"
replied() { grep -q "/orvo/template/ready s \"$template\"" "$work/replies.log"; }
wait_for 60 replied || fail "no ready reply for the preload"
grep -q "/orvo/template/progress sf \"$template\"" "$work/replies.log" || fail "no progress reply for the preload"

send /orvo/template/load s "$template"
loaded() { [ "$(grep -c "/orvo/template/ready s \"$template\"" "$work/replies.log")" -ge 2 ]; }
wait_for 60 loaded || fail "no ready reply for the load"

send /orvo/play
sleep 2
timeout 20 jack_rec -f "$work/take.wav" -d 4 -b 16 "ORVO Sampler:out_1" "ORVO Sampler:out_2" >"$work/jack_rec.log" 2>&1 \
    || fail "jack_rec could not record the application's output"

peak="$(sox "$work/take.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')"
[ -n "$peak" ] || fail "the recording could not be measured"
awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || fail "the recording is silent (peak $peak)"

terminate_and_expect_success
echo "PASS (peak $peak)"
