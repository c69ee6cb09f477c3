#!/usr/bin/env bash
# Remote control with real peers: the application runs headless on a dummy JACK server of its own
# with OSC switched on and a fresh library holding the starter content. oscsend preloads and loads
# a starter template and starts playback, oscdump receives the progress and ready replies on port
# 8001, and jack_rec records the output, which must soon sound.
#   usage: osc-remote.sh <path to ORVO>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

app="$1"
require_tools jackd jack_wait jack_rec oscsend oscdump sox
rerun_in_private_network "$0" "$@"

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

# Replies go to the sender's address at port 8001, whatever port the request came from. In the
# machine's network the port is shared, so a run of this script waits here until another run has
# ended (the lock goes with its process; every user may open the file for reading, which is
# enough). No request is sent before oscdump listens.
if [ "$ORVO_E2E_NETWORK" = shared ]; then
    port_lock_file=/tmp/orvo-e2e-osc-reply-port.lock
    [ -e "$port_lock_file" ] || (umask 0 && : >>"$port_lock_file")
    exec {port_lock}<"$port_lock_file"
    flock -w 180 "$port_lock" || fail "another run held UDP port 8001 for 3 minutes"
fi
stdbuf -oL oscdump 8001 >"$work/replies.log" 2>&1 &
dump_pid=$!
dump_listening() {
    alive "$dump_pid" || fail "oscdump could not listen on UDP port 8001"
    local inode
    for inode in $(awk '$2 ~ /:1F41$/ { print $10 }' /proc/net/udp /proc/net/udp6 2>/dev/null); do
        ls -l "/proc/$dump_pid/fd" 2>/dev/null | grep -q "socket:\[$inode\]" && return 0
    done
    return 1
}
wait_for "$hang_seconds" dump_listening || fail "oscdump did not listen on UDP port 8001"

"$app" >"$work/app.log" 2>&1 &
app_pid=$!

wait_for_log_line "Audio is running on the JACK device" "the audio callback did not run on JACK"

# The installation copies the instruments, then one template folder after another, and records
# each item it has copied in the library settings; it has finished once every starter template
# folder is recorded there.
template="Dungeon Crawl"
library_settings="$XDG_CONFIG_HOME/ORVO Audio/ORVO Library.settings"
installation_finished() {
    local folder
    for folder in "$(dirname "$app")/resources/StarterContent/Templates"/*/; do
        grep -q "name=\"seededTemplates\" val=\"[^\"]*$(basename "$folder")@$library" "$library_settings" || return 1
    done
}
wait_for "$hang_seconds" installation_finished || fail "the starter content was not installed into the library"
[ -f "$library/Templates/Game Audio/$template/$template.otp" ] || fail "the library has no starter template \"$template\""
[ "$(ls "$library/ORVO Sample Libraries/Instruments" | wc -l)" -ge 8 ] || fail "the starter instruments were not installed"

send() { oscsend 127.0.0.1 "$osc_port" "$@"; }

send /orvo/template/preload s "$template"
replied() { grep -q "/orvo/template/ready s \"$template\"" "$work/replies.log"; }
wait_for "$hang_seconds" replied || fail "no ready reply for the preload"
grep -q "/orvo/template/progress sf \"$template\"" "$work/replies.log" || fail "no progress reply for the preload"

send /orvo/template/load s "$template"
loaded() { [ "$(grep -c "/orvo/template/ready s \"$template\"" "$work/replies.log")" -ge 2 ]; }
wait_for "$hang_seconds" loaded || fail "no ready reply for the load"

# Playback starts with the template's first notes, whenever they come: two-second takes are
# recorded until one of them is not silent.
send /orvo/play
take=0
peak=""
sounding() {
    take=$((take + 1))
    timeout "$hang_seconds" jack_rec -f "$work/take-$take.wav" -d 2 -b 16 "ORVO Sampler:out_1" "ORVO Sampler:out_2" \
        >"$work/jack_rec.log" 2>&1 || fail "jack_rec could not record the application's output"
    peak="$(sox "$work/take-$take.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')"
    [ -n "$peak" ] || fail "the recording could not be measured"
    awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }'
}
wait_for "$hang_seconds" sounding || fail "the recordings stayed silent for $hang_seconds s (peak $peak in the last)"

terminate_and_expect_success
echo "PASS (peak $peak)"
