#!/usr/bin/env bash
# What the open window costs: the application plays a starter template on a dummy JACK server of
# its own, and the process's CPU time (all its threads, user and system) is read from /proc over
# 20 s in each of these cases, as a share of one core:
#   window shown, stopped; window shown, playing; window minimised, playing; minimised, stopped;
#   then, for comparison, the same state run headless (no display), stopped and playing;
#   and the toolkit's own empty window (orvo_empty_window, built with the benchmarks), shown and
#   minimised, which is the floor under the window's figures.
# The window runs on a virtual X display (Xvfb), which has no window manager; minimising is done
# as a window manager does it: the window is unmapped and its WM_STATE set to iconic.
#
#   bench/window-cpu.sh [build folder] [template.otp]
#       (default: build/ beside bench/, and the first starter template, as `./orvo run` opens)
#
# Environment: WINDOW_BENCH_SECONDS (the length of each measurement, default 20).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tests/e2e/common.sh"

build_dir="$(cd "${1:-$root/build}" && pwd)"
app="$build_dir/ORVO"
template="${2:-}"
seconds="${WINDOW_BENCH_SECONDS:-20}"

say() { printf 'window-cpu: %s\n' "$*" >&2; }

[ -x "$app" ] || { say "no application at $app: build it first"; exit 1; }
if [ -z "$template" ]; then
    template="$(find "$build_dir/resources/StarterContent/Templates" -name '*.otp' 2>/dev/null | sort | head -n 1 || true)"
fi
[ -f "$template" ] || { say "no template to open (looked for the starter templates below $build_dir/resources)"; exit 1; }
template="$(cd "$(dirname "$template")" && pwd)/$(basename "$template")"

for tool in xvfb-run xdotool jackd jack_wait oscsend python3; do
    command -v "$tool" >/dev/null || { say "$tool is not installed"; exit 1; }
done
rerun_on_virtual_display "$0" "$build_dir" "$template"

work="$(mktemp -d /tmp/orvo-bench-window-XXXXXX)"
jack_pid=""
app_pid=""
manager_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
    [ -n "$manager_pid" ] && kill "$manager_pid" 2>/dev/null || true
    stop_jack_server
    rm -rf "$work"
}
trap cleanup EXIT

use_fresh_home
start_jack_server
use_jack_device_setup
use_library "$HOME/ORVO Library"
osc_port=$((20000 + RANDOM % 10000))
use_osc_port "$osc_port"

ticks_per_second="$(getconf CLK_TCK)"

# The process's user plus system CPU time so far, in clock ticks.
# (Fields 14 and 15 of its stat line, counted after the name in brackets, which may hold spaces.)
cpu_ticks() { sed 's/.*) //' "/proc/$app_pid/stat" | awk '{ print $12 + $13 }'; }

# measure NAME: the share of one core the application used over the next $seconds seconds.
declare -A figures
measure() {
    alive "$app_pid" || fail "the application ended before \"$1\""
    local start_ticks end_ticks start_ns end_ns
    start_ticks="$(cpu_ticks)"; start_ns="$(date +%s%N)"
    sleep "$seconds"
    end_ticks="$(cpu_ticks)"; end_ns="$(date +%s%N)"
    figures[$1]="$(awk -v t="$((end_ticks - start_ticks))" -v hz="$ticks_per_second" -v ns="$((end_ns - start_ns))" \
        'BEGIN { printf "%.1f", 100 * t / hz / (ns / 1e9) }')"
    say "$1: ${figures[$1]} % of one core"
}

send() { oscsend 127.0.0.1 "$osc_port" "$@"; }

# The virtual display has no window manager, so a stand-in does the little of one's work that this
# needs. Started before the application, it makes the names of the window states known to the
# display (the toolkit looks them up once, as it starts, and takes a missing name for "never
# minimised"), and stays connected so that the display keeps them. At SIGUSR1 it minimises the
# window whose id the file "$work/window" holds, as a window manager does: unmapped, with
# WM_STATE iconic and the EWMH hidden state beside it.
start_window_manager_stand_in() {
    WINDOW_FILE="$work/window" python3 - <<'PY' &
import ctypes, os, signal, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XUnmapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                              ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x.XFlush.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
atom = lambda name: x.XInternAtom(display, name, 0)
wm_state, net_wm_state, hidden_state = atom(b"WM_STATE"), atom(b"_NET_WM_STATE"), atom(b"_NET_WM_STATE_HIDDEN")
atom(b"WM_CHANGE_STATE")
open(os.environ["WINDOW_FILE"] + ".ready", "w").close()

def minimise(*_):
    window = int(open(os.environ["WINDOW_FILE"]).read())
    iconic = (ctypes.c_long * 2)(3, 0)
    hidden = (ctypes.c_long * 1)(hidden_state)
    x.XUnmapWindow(display, window)
    x.XChangeProperty(display, window, wm_state, wm_state, 32, 0, ctypes.cast(iconic, ctypes.c_void_p), 2)
    x.XChangeProperty(display, window, net_wm_state, 4, 32, 0, ctypes.cast(hidden, ctypes.c_void_p), 1)
    x.XFlush(display)

signal.signal(signal.SIGUSR1, minimise)
while True:
    time.sleep(1)
PY
    manager_pid=$!
    wait_for 30 test -e "$work/window.ready" || fail "the window manager's stand-in did not start"
}

# Lets the sounds settle after a change of state before the next measurement.
settle() { sleep 3; }

say "template $(basename "$template"), $seconds s per case, ${ticks_per_second} ticks a second"

start_window_manager_stand_in
"$app" "$template" >"$work/app.log" 2>&1 &
app_pid=$!
wait_for_main_window
xdotool search --onlyvisible --name "^ORVO Sampler$" | head -n 1 >"$work/window"
running() { alive "$app_pid" || fail "the application ended early"; grep -q "$1" "$work/app.log"; }
wait_for 30 running "Audio is running on the JACK device" || fail "the audio callback did not run on JACK"
# The template and its instruments load after the window appears.
sleep 8

measure "window shown, stopped"
send /orvo/play; settle
measure "window shown, playing"
kill -USR1 "$manager_pid"; settle
xdotool search --onlyvisible --name "^ORVO Sampler$" >/dev/null 2>&1 && fail "the window is still visible after minimising it"
measure "window minimised, playing"
send /orvo/stop; settle
measure "window minimised, stopped"

# The saved state carries the template into the headless run.
terminate_and_expect_success
kill "$manager_pid" 2>/dev/null || true
manager_pid=""

display="$DISPLAY"
unset DISPLAY
"$app" >"$work/app.log" 2>&1 &
app_pid=$!
wait_for 30 running "runs without a window" || fail "no headless start reported"
wait_for 30 running "Audio is running on the JACK device" || fail "the audio callback did not run on JACK"
sleep 8
measure "headless, stopped"
send /orvo/play; settle
measure "headless, playing"
send /orvo/stop
terminate_and_expect_success

# The toolkit's own window with nothing in it, shown and minimised: what any window of the toolkit
# costs (its frame timer runs at the display's rate, 100 Hz on a display that reports none, and on
# while minimised), the floor under the application's window figures.
export DISPLAY="$display"
empty_window="$build_dir/orvo_empty_window"
if [ -x "$empty_window" ]; then
    rm -f "$work/window.ready"
    start_window_manager_stand_in
    "$empty_window" >"$work/empty.log" 2>&1 &
    app_pid=$!
    empty_window_shown() { xdotool search --onlyvisible --name "^Empty Window$" >/dev/null 2>&1; }
    wait_for 30 empty_window_shown || fail "the empty window did not open"
    xdotool search --onlyvisible --name "^Empty Window$" | head -n 1 >"$work/window"
    settle
    measure "empty window, shown"
    kill -USR1 "$manager_pid"; settle
    measure "empty window, minimised"
    kill "$app_pid"; wait "$app_pid" 2>/dev/null || true
    app_pid=""
else
    say "no $empty_window: the toolkit's empty window is not measured"
fi

printf 'Window CPU, %s, %d s per case, share of one core:\n' "$(basename "$template" .otp)" "$seconds"
for name in "window shown, stopped" "window shown, playing" "window minimised, stopped" "window minimised, playing" \
            "headless, stopped" "headless, playing"; do
    printf '  %-28s %6s %%\n' "$name" "${figures[$name]}"
done
awk -v ms="${figures[window minimised, stopped]}" -v mp="${figures[window minimised, playing]}" \
    -v hs="${figures[headless, stopped]}" -v hp="${figures[headless, playing]}" \
    'BEGIN { printf "  minimised above headless:    %+.1f %% stopped, %+.1f %% playing\n", ms - hs, mp - hp }'
if [ -n "${figures[empty window, minimised]:-}" ]; then
    for name in "empty window, shown" "empty window, minimised"; do
        printf '  %-28s %6s %%\n' "$name" "${figures[$name]}"
    done
    awk -v ms="${figures[window minimised, stopped]}" -v mp="${figures[window minimised, playing]}" \
        -v hs="${figures[headless, stopped]}" -v hp="${figures[headless, playing]}" -v e="${figures[empty window, minimised]}" \
        'BEGIN { printf "  the same less the empty window: %+.1f %% stopped, %+.1f %% playing\n", ms - hs - e, mp - hp - e }'
fi
