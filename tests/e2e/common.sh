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

# Waits up to $1 seconds for the command after it to succeed. The scripts wait for conditions of
# this kind, never for a time; the deadline only ends a run that hangs. For what the application
# does they give hang_seconds, far more than a passing run needs on a loaded machine.
hang_seconds=60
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

# Runs the script (its path and arguments given) again on a virtual X display of its own, once. The
# screen is 1280 x 1024, which holds the whole window, unless the script set $virtual_screen
# ("WIDTHxHEIGHT") first.
rerun_on_virtual_display() {
    [ -n "${ORVO_E2E_INSIDE_XVFB:-}" ] && return 0
    export ORVO_E2E_INSIDE_XVFB=1
    exec xvfb-run -a -s "-screen 0 ${virtual_screen:-1280x1024}x24" bash "$@"
}

# Runs the script (its path and arguments given) again in a network of its own, once, when run by
# root where unshare and ip are installed; ORVO_E2E_NETWORK then says "private". A port such as
# the fixed reply port of OSC is then the run's alone, whatever else on the machine uses it.
# Elsewhere the script goes on at once in the machine's network, and ORVO_E2E_NETWORK says "shared".
rerun_in_private_network() {
    [ -n "${ORVO_E2E_NETWORK:-}" ] && return 0
    export ORVO_E2E_NETWORK=shared
    [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && command -v ip >/dev/null || return 0
    unshare --net true 2>/dev/null || return 0
    ORVO_E2E_NETWORK=private exec unshare --net bash -c 'ip link set lo up && exec bash "$@"' bash "$@"
}

# Names the folder $1 as the ORVO Library the user has set up, so that no library question
# covers the window and the starter content is installed there.
use_library() {
    mkdir -p "$1"
    write_settings "ORVO Library" "orvoLibraryRoot=$1"
}

# Writes the settings file named "$1" in the application's settings folder, in place of what it
# held, with the values "name=value" that follow.
write_settings() {
    local file="$XDG_CONFIG_HOME/ORVO Audio/$1.settings" pair
    shift
    mkdir -p "$(dirname "$file")"
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo '<PROPERTIES>'
        for pair in "$@"; do
            echo "  <VALUE name=\"${pair%%=*}\" val=\"${pair#*=}\"/>"
        done
        echo '</PROPERTIES>'
    } >"$file"
}

# Fails the script, saying how the application ended, once it has ended.
fail_if_application_ended() {
    alive "$app_pid" && return 0
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    fail "the application ended early with status $status"
}

# True while the application runs and a window whose title matches the pattern $1 is visible;
# fails the script once the application has ended.
window_visible() {
    fail_if_application_ended
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1
}

# Waits for a visible window whose title matches the pattern $1 and sets $shown_window to its id;
# fails with the message $2 when none appears.
wait_for_window() {
    wait_for "$hang_seconds" window_visible "$1" || fail "$2"
    shown_window="$(xdotool search --onlyvisible --name "$1" | head -n 1)"
}

# Waits until no visible window's title matches the pattern $1; fails with the message $2 when one
# stays.
wait_for_window_gone() {
    window_gone() { ! window_visible "$1"; }
    wait_for "$hang_seconds" window_gone "$1" || fail "$2"
}

# True once the window $1 has the display's keyboard focus. Until the application has seen one of
# its windows focused it counts itself as in the background, and a menu it opens closes at once.
has_focus() {
    fail_if_application_ended
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# True once a new screenshot shows the area "$1" ("WxH+X+Y") painted: more than one colour in
# it. Keeps that look's hash in $area_look.
area_painted() {
    screenshot_as area
    area_look="$(convert "$work/area.png" -crop "$1" +repage rgb:- | md5sum | cut -d' ' -f1)"
    [ "$(text_width "$work/area.png" "$1")" -gt 4 ]
}

# True once a new screenshot shows the area "$1" otherwise than the look of hash "$2".
area_changed_from() {
    fail_if_application_ended
    area_painted "$1"
    [ "$area_look" != "$2" ]
}

# Puts the pointer on the control at "$1 $2" and waits until the control shows it there: the
# area "$3" around the control (which the pointer must not be over yet) changes its look. That
# look shows that the application takes pointer input in the window; a click sent earlier, while
# the window is still starting or before the application has seen its focus, may be lost. So may
# a move: before each look the pointer moves by a pixel, between two points on the control.
hover_until_shown() {
    wait_for "$hang_seconds" area_painted "$3" || fail "the control at $1,$2 was never painted"
    local unhovered="$area_look"
    pointer_shown() {
        nudge=$((1 - ${nudge:-0}))
        xdotool mousemove $(($1 + nudge)) "$2"
        area_changed_from "$3" "$4"
    }
    wait_for "$hang_seconds" pointer_shown "$1" "$2" "$3" "$unhovered" \
        || fail "the control at $1,$2 never showed the pointer over it"
}

# Fails unless the application's window, titled "ORVO Sampler", becomes visible.
wait_for_main_window() {
    wait_for_window "^ORVO Sampler$" "no visible window titled \"ORVO Sampler\" within $hang_seconds s"
}

# True while the application runs and its log holds the text $1; fails the script once the
# application has ended.
logged() {
    fail_if_application_ended
    grep -qF -- "$1" "$work/app.log"
}

# Waits until the application's log holds the text $1; fails with the message $2 when it does not.
wait_for_log_line() {
    wait_for "$hang_seconds" logged "$1" || fail "$2"
}

# Waits until the window has loaded the template file $1: the editor logs the load's end.
wait_for_template_loaded() {
    local file
    file="$(realpath -s -- "$1")"
    wait_for_log_line "Loaded the template $file." "the template $file did not load"
}

# Takes a screenshot of the whole display into "$work/$1.png".
screenshot_as() {
    import -window root "$work/$1.png"
}

# The colour of the pixel "x,y" in the screenshot file $1, as "srgb(r,g,b)".
pixel_colour() {
    convert "$1" -format "%[pixel:p{$2}]" info:
}

# The width in pixels of what stands out from the background in the area "WxH+X+Y" of the
# screenshot file $1: about 1 for an area of one colour, the width of the text in a row of text.
text_width() {
    convert "$1" -crop "$2" +repage -fuzz 25% -trim -format "%w" info: 2>/dev/null || echo 0
}

# A home of the script's own, so that no run reads or writes anybody's settings.
use_fresh_home() {
    export HOME="$work/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_STATE_HOME="$HOME/.local/state" XDG_DATA_HOME="$HOME/.local/share"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_DATA_HOME"
}

# Sends SIGTERM to the application and fails unless it ends with status 0.
terminate_and_expect_success() {
    kill -TERM "$app_pid"
    wait_for "$hang_seconds" ended "$app_pid" || fail "the application did not end within $hang_seconds s of SIGTERM"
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
# itself, and sets $jack_pid once the server answers clients. stop_jack_server ends it; call it
# from the script's cleanup.
start_jack_server() {
    export JACK_DEFAULT_SERVER="orvo-e2e-$$-$RANDOM"
    export JACK_NO_START_SERVER=1
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
    jack_pid=$!
    jack_serving() {
        alive "$jack_pid" || fail "the JACK server ended while it started"
        [ "$(jack_wait -s "$JACK_DEFAULT_SERVER" -c 2>/dev/null)" = running ]
    }
    wait_for "$hang_seconds" jack_serving || fail "the JACK server did not start"
}

# Ends the server of start_jack_server.
stop_jack_server() {
    [ -n "${jack_pid:-}" ] || return 0
    stop_helper "$jack_pid"
    jack_pid=""
}

# Ends the process $1 that the script started beside the application: SIGTERM, and the wait until
# it has ended; only a process that hangs is killed.
stop_helper() {
    kill -TERM "$1" 2>/dev/null || true
    wait_for "$hang_seconds" ended "$1" || kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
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
    write_settings "ORVO External Control" "oscEnabled=${2:-1}" "oscPort=$1"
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

# Starts the application with the template "$1", waits for its window ("$window") to have the
# keyboard focus, for the template to load and for the window to take pointer input (the pointer
# is left on the settings button at the right end of the header, which shows it), and reads the
# window's place into X, Y, WIDTH and HEIGHT; fails unless the window is the editor's 1240 x 1000
# page.
open_template_window() {
    "$app" "$1" >"$work/app.log" 2>&1 &
    app_pid=$!
    wait_for_main_window
    window="$shown_window"
    # The template loads after the window appears.
    wait_for_template_loaded "$1"
    wait_for "$hang_seconds" has_focus "$window" || fail "the window never had the keyboard focus"
    eval "$(xdotool getwindowgeometry --shell "$window" | head -n 5)"
    [ "$WIDTH" -eq 1240 ] && [ "$HEIGHT" -eq 1000 ] || fail "the window is ${WIDTH} x ${HEIGHT}, not 1240 x 1000"
    hover_until_shown $((X + 1198)) $((Y + 52)) "44x44+$((X + 1176))+$((Y + 30))"
}
