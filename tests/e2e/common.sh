# Helpers of the end-to-end scripts, sourced by each. They expect $work (the script's temporary
# folder, holding app.log) and $app_pid (the running application, empty once it was reaped).

# Prints the reason and the logs of the run, then ends the script with status 1.
fail() {
    echo "FAIL: $*"
    local log
    for log in "$work"/*.log; do
        [ -f "$log" ] || continue
        echo "--- $(basename "$log")"
        cat "$log"
    done
    exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds="$1"; shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.2
    done
}

# True while the process runs; a child that ended but was not yet waited for counts as ended.
alive() {
    local state
    state="$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}
ended() { ! alive "$1"; }

# Ends the script with status 77 (skipped) when one of the named tools is missing.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
    done
}

# Runs the script (its path and arguments given) again on a virtual X display of its own, once.
rerun_on_virtual_display() {
    [ -n "${ORVO_E2E_INSIDE_XVFB:-}" ] && return 0
    export ORVO_E2E_INSIDE_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$@"
}

# Names the folder $1 as the ORVO Library the user has set up, so that no library question
# covers the window and the starter content is installed there.
use_library() {
    mkdir -p "$1" "$XDG_CONFIG_HOME/ORVO Audio"
    cat >"$XDG_CONFIG_HOME/ORVO Audio/ORVO Library.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="orvoLibraryRoot" val="$1"/>
</PROPERTIES>
XML
}

# Fails unless the application's window, titled "ORVO Sampler", is visible within 30 s.
wait_for_main_window() {
    window_shown() {
        alive "$app_pid" || fail "the application ended early"
        xdotool search --onlyvisible --name "^ORVO Sampler$" >/dev/null 2>&1
    }
    wait_for 30 window_shown || fail "no visible window titled \"ORVO Sampler\" within 30 s"
}

# A home of the script's own, so that no run reads or writes anybody's settings.
use_fresh_home() {
    export HOME="$work/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_STATE_HOME="$HOME/.local/state" XDG_DATA_HOME="$HOME/.local/share"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_DATA_HOME"
}

# Sends SIGTERM to the application and fails unless it ends with status 0 within 30 s.
terminate_and_expect_success() {
    kill -TERM "$app_pid"
    wait_for 30 ended "$app_pid" || fail "the application did not end within 30 s of SIGTERM"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "the application ended with status $status after SIGTERM"
}

# Fails unless the settings file holds a saved processor state.
expect_saved_processor_state() {
    settings="$XDG_CONFIG_HOME/ORVO Audio/Orvo Sampler.settings"
    [ -f "$settings" ] || fail "no settings file at $settings"
    grep -Eq 'name="filterState" val="[0-9]+\.[^"]+"' "$settings" || fail "no processor state in the settings file"
}

# Writes the processor state that expect_saved_processor_state found to standard output: the
# settings file holds it as base64 in the toolkit's own alphabet, least significant bits first,
# and inside it is the XML of the parameters and the template.
saved_processor_state() {
    python3 - "$settings" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
size, data = re.search(r'name="filterState" val="(\d+)\.([^"]+)"', text).groups()
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = 0
for i, c in enumerate(data):
    bits |= table.index(c) << (6 * i)
sys.stdout.buffer.write(bits.to_bytes(int(size) + 8, "little")[: int(size)])
PY
}

# Starts a dummy JACK server that no other test or user shares, for the application to open by
# itself, and sets $jack_pid. stop_jack_server ends it; call it from the script's cleanup.
start_jack_server() {
    export JACK_DEFAULT_SERVER="orvo-e2e-$$-$RANDOM"
    export JACK_NO_START_SERVER=1
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
    jack_pid=$!
    timeout 15 jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not start"
}

stop_jack_server() {
    [ -n "${jack_pid:-}" ] || return 0
    kill -TERM "$jack_pid" 2>/dev/null || true
    for _ in $(seq 50); do alive "$jack_pid" || break; sleep 0.1; done
    kill -KILL "$jack_pid" 2>/dev/null || true
}

# Names the JACK server in the application's device setup: left to itself it takes the first ALSA
# device, which a machine with a sound card has.
use_jack_device_setup() {
    local settings="$XDG_CONFIG_HOME/ORVO Audio/Orvo Sampler.settings"
    mkdir -p "$(dirname "$settings")"
    cat >"$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
</PROPERTIES>
XML
}

# Sets OSC remote control to the UDP port "$1" for the application's next start, switched on
# unless "$2" is 0.
use_osc_port() {
    mkdir -p "$XDG_CONFIG_HOME/ORVO Audio"
    cat >"$XDG_CONFIG_HOME/ORVO Audio/ORVO External Control.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="oscEnabled" val="${2:-1}"/>
  <VALUE name="oscPort" val="$1"/>
</PROPERTIES>
XML
}

# Begins a run of the application on the virtual display: a work folder "$work" removed at exit
# (copied first into the folder ORVO_E2E_KEEP names, for a look at the screenshots of a failure),
# the application of "$app_pid" killed at exit when it still runs, a fresh home, and no JACK server
# (the application plays without sound).
begin_windowed_run() {
    work="$(mktemp -d "/tmp/orvo-e2e-$1-XXXXXX")"
    app_pid=""
    trap end_windowed_run EXIT
    use_fresh_home
    export JACK_DEFAULT_SERVER="orvo-e2e-none-$$-$RANDOM"
    export JACK_NO_START_SERVER=1
}

end_windowed_run() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
    [ -n "${ORVO_E2E_KEEP:-}" ] && cp -r "$work/." "$ORVO_E2E_KEEP/" 2>/dev/null || true
    rm -rf "$work"
}

# Starts the application with the template "$1", waits for its window ("$window") and for the
# template to load, and reads the window's place into X, Y, WIDTH and HEIGHT; fails unless the
# window is the editor's 1240 x 1000 page.
open_template_window() {
    "$app" "$1" >"$work/app.log" 2>&1 &
    app_pid=$!
    wait_for_main_window
    window="$(xdotool search --onlyvisible --name "^ORVO Sampler$" | head -n 1)"
    # The template loads after the window appears.
    sleep 3
    eval "$(xdotool getwindowgeometry --shell "$window" | head -n 5)"
    [ "$WIDTH" -eq 1240 ] && [ "$HEIGHT" -eq 1000 ] || fail "the window is ${WIDTH} x ${HEIGHT}, not 1240 x 1000"
}
