#!/usr/bin/env bash
# A first run as a person would do it on a virtual X display: started with a fresh HOME and no
# template named, the application opens the bundled starter template, and the library question
# appears; the library is set up through its folder chooser. "Save Template" on the bundled
# starter asks where to save it, as for a new template, and the file it writes into the library
# names the library's instruments. Then a starter template is loaded from the library through the
# template menu's "Load Template..." and saved under a new name with "Save Template As...". The
# saved file must hold the loaded template: every value the loaded file gives, the saved file
# gives too, the template's name excepted. A save writes every field, so fields the loaded file
# leaves at their defaults may only appear in the saved one; numbers agree within 1e-6,
# instrument paths name the same file (a starter template names them relative to its folder, a
# save writes them in full), and the moods are compared as a set. Nothing of all this may change
# the build's bundled resources, and a second start without a template continues the session
# with the template saved last.
#   usage: template-save-load.sh <path to ORVO>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

app="$1"

require_tools xvfb-run xdotool import python3
rerun_on_virtual_display "$0" "$@"

begin_windowed_run templates

starter="$(dirname "$app")/resources/StarterContent/Templates"
[ -d "$starter" ] || { echo "SKIP: no starter templates next to the application"; exit 77; }
place="$HOME/Music"
mkdir -p "$place"
library="$place/ORVO"
settings_file="$XDG_CONFIG_HOME/ORVO Audio/ORVO Library.settings"

# Screenshots kept for a look at a failure (ORVO_E2E_KEEP); nothing waits for them.
shot=0
screenshot() {
    shot=$((shot + 1))
    screenshot_as "shot-$shot-$1"
}

# Waits for the window titled $1 (a pattern) to be shown and to have the keyboard focus; sets
# $shown_window to its id.
wait_for_focused_window() {
    wait_for_window "$1" "no window titled $1 appeared"
    wait_for "$hang_seconds" has_focus "$shown_window" || fail "the window titled $1 never had the keyboard focus"
}

# Waits for the window titled $1 (a pattern) to have the keyboard focus, presses the key $2 and
# waits until the window has closed. The key goes to the focused window rather than to the window
# by its id: an alert with one button closes on the key's press, and its release would then be
# sent to a window that no longer exists.
answer_window() {
    wait_for_focused_window "$1"
    xdotool key "$2"
    wait_for_window_gone "$1" "the window titled $1 did not close after $2"
}

# In the toolkit's own file chooser titled $1: clicks into its file field, types the full path $2
# and presses Return, which opens a folder or picks a file; then "Open" (a folder is chosen by
# opening it and pressing "Open") or a second Return (a file is chosen like a double-click on it).
# The field handles Return on a later message, so each step waits until the field shows what the
# last one did.
choose_in_dialog() {
    local title="$1" path="$2" confirm="$3" dialog
    wait_for_focused_window "^$title\$"
    dialog="$shown_window"
    eval "$(xdotool getwindowgeometry --shell "$dialog" | head -n 5 | sed 's/^/D/')"
    # The field runs along the bottom of the 600 x 500 dialog above its buttons; the area inside
    # its outline holds the text, which a trimmed look measures. Its outline is a pixel wide, two
    # once the field has the focus: then the row inside the outer one takes the outline's colour.
    local field=($((DX + DWIDTH / 2)) $((DY + DHEIGHT - 64)))
    local text="$((DWIDTH - 72))x16+$((DX + 46))+$((DY + DHEIGHT - 72))"
    outline_rows_alike() {
        screenshot_as chooser
        [ "$(pixel_colour "$work/chooser.png" "${field[0]},$((DY + DHEIGHT - 73))")" = "$(pixel_colour "$work/chooser.png" "${field[0]},$((DY + DHEIGHT - 74))")" ]
    }
    # Until the chooser has painted, its place shows what was on the screen before, perhaps the
    # focused field of the chooser before it. The chooser shows its field without the focus first;
    # the field shows it only once a click has reached it, and the click is made again until then
    # (a click on a field that has the focus only moves the caret).
    field_unfocused() { fail_if_application_ended; ! outline_rows_alike; }
    field_clicked() {
        xdotool mousemove "${field[@]}" click 1
        fail_if_application_ended
        outline_rows_alike
    }
    wait_for "$hang_seconds" field_unfocused || fail "the chooser \"$title\" never showed its file field"
    wait_for "$hang_seconds" field_clicked || fail "clicking the file field of \"$title\" did not focus it"
    # Every path typed here is far wider than 200 pixels, every file name it leaves far narrower.
    field_text() { screenshot_as chooser; text_width "$work/chooser.png" "$text"; }
    path_shown() { [ "$(field_text)" -gt 200 ]; }
    name_left() { local width; width="$(field_text)"; [ "$width" -gt 4 ] && [ "$width" -lt 200 ]; }
    field_cleared() { [ "$(field_text)" -le 4 ]; }
    xdotool key ctrl+a
    xdotool type --delay 20 "$path"
    wait_for "$hang_seconds" path_shown || fail "the file field of \"$title\" did not show the typed path"
    xdotool key Return
    if [ "$confirm" = open ]; then
        # Return opened the folder: the field was emptied, and "Open" now chooses the folder.
        wait_for "$hang_seconds" field_cleared || fail "Return in \"$title\" did not open $path"
        xdotool mousemove $((DX + DWIDTH - 56)) $((DY + DHEIGHT - 25)) click 1
    else
        # Return went to the file's folder and left the file's name in the field.
        wait_for "$hang_seconds" name_left || fail "Return in \"$title\" did not go to the folder of $path"
        xdotool key Return
    fi
    wait_for_window_gone "^$title\$" "the chooser \"$title\" did not close"
}

# The bundled resources as the build made them, to compare with after the run.
resources_fingerprint() {
    (cd "$(dirname "$app")/resources" && find . | sort && find . -type f -print0 | sort -z | xargs -0 md5sum)
}
resources_fingerprint >"$work/resources-before.txt"
touch "$work/started"

# Waits for the window and its place, and finds its template menu button and
# a spot of the header's background where the pointer rests on nothing.
locate_window() {
    wait_for_main_window
    window="$shown_window"
    eval "$(xdotool getwindowgeometry --shell "$window" | head -n 5)"
    template_button=($((X + 98)) $((Y + 51)))
    pointer_rest=($((X + 330)) $((Y + 8)))
}

# A report after a load (instruments not found, files skipped) is answered with OK once it has the
# focus; true when none is open.
no_report_open() {
    local report
    report="$(xdotool search --onlyvisible --name "^(Instrument\(s\) not found|Some files were skipped)$" 2>/dev/null | head -n 1 || true)"
    [ -z "$report" ] && return 0
    has_focus "$report" && xdotool key Return
    return 1
}

# True once a new screenshot shows the template button lit, as under the pointer: its top edge
# lighter than that of the instrument button beside it, where the pointer never goes.
template_button_lit() {
    screenshot_as header
    local differing
    differing="$(compare -metric AE -fuzz 4% "$work/header.png[30x2+$((X + 85))+$((Y + 30))]" \
        "$work/header.png[30x2+$((X + 143))+$((Y + 30))]" null: 2>&1 || true)"
    [ "${differing%%.*}" -gt 10 ]
}
# Before the template button takes a click: the window has the focus (a menu opened before the
# application has seen it closes at once), no report is open, and the button is dark with the
# pointer at rest elsewhere.
ready_for_the_menu() { no_report_open && has_focus "$window" && ! template_button_lit; }
# Then the pointer on the button: it lights up once the window takes pointer input and no modal
# window blocks it. Before each look the pointer moves by a pixel, so that a lost move is made again.
pointer_on_template_button() {
    nudge=$((1 - ${nudge:-0}))
    xdotool mousemove $((template_button[0] + nudge)) "${template_button[1]}"
    no_report_open && template_button_lit
}

# The menu item in the template menu at the given place: 2 "Load Template...", 3 "Save Template",
# 4 "Save Template As...". The menu takes keys from the moment it shows.
template_menu_item() {
    xdotool mousemove "${pointer_rest[@]}"
    wait_for "$hang_seconds" ready_for_the_menu || fail "the window never came back to the foreground with its template button dark"
    wait_for "$hang_seconds" pointer_on_template_button || fail "the template button never showed the pointer over it"
    xdotool click 1
    wait_for_window "^menu$" "the template menu did not open"
    local steps=()
    for _ in $(seq "$1"); do steps+=(Down); done
    xdotool key "${steps[@]}" Return
}

bundled_starter="$(find "$starter" -name '*.otp' | sort | head -n 1 || true)"

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
locate_window
# With no template named, the first start opens the bundled starter template.
wait_for_template_loaded "$bundled_starter"

# The library question comes a moment after the window; Return answers "Choose Location...".
wait_for_window "^Choose your ORVO Library$" "no library question appeared"
screenshot library-question
answer_window "^Choose your ORVO Library$" Return
choose_in_dialog "Choose a location for your ORVO Library" "$place/" open
wait_for_window "^ORVO Library ready$" "choosing the folder did not set up the library"
screenshot library-ready
answer_window "^ORVO Library ready$" Return

[ -f "$settings_file" ] || fail "no library settings were written"
grep -q "name=\"orvoLibraryRoot\" val=\"$library\"" "$settings_file" || fail "the library root is not $library: $(cat "$settings_file")"
[ -d "$library/ORVO Sample Libraries/Instruments" ] || fail "the library has no instruments folder"

loaded="$(find "$library/Templates" -name '*.otp' | sort | head -n 1 || true)"
[ -n "$loaded" ] || fail "the library received no starter templates"
# The installation job copies the remaining starter instruments; it records the templates last.
templates_recorded() { fail_if_application_ended; grep -q 'name="seededTemplates"' "$settings_file"; }
wait_for "$hang_seconds" templates_recorded || fail "the starter content was not installed into the library"

# "Save Template" on the bundled starter: no Overwrite question, the chooser of a new template.
template_menu_item 3
wait_for_window "^(Overwrite .*|Save Generative Template as\.\.\.)$" "\"Save Template\" asked nothing"
screenshot starter-save-chooser
if xdotool search --onlyvisible --name "^Overwrite" >/dev/null 2>&1; then fail "Save offered to overwrite the bundled starter template"; fi
choose_in_dialog "Save Generative Template as\.\.\." "$library/Templates/Garden Session" return
wait_for_window '^Save "Garden Session"$' "choosing the file did not ask for the save options"
screenshot starter-save-options
answer_window '^Save "Garden Session"$' Return
session="$library/Templates/Garden Session/Garden Session.otp"
# The template is written to a temporary file and renamed: once there, it is complete.
session_written() { fail_if_application_ended; [ -f "$session" ]; }
wait_for "$hang_seconds" session_written || fail "saving the bundled starter wrote no template at $session"

python3 - "$bundled_starter" "$session" "$library" <<'PY' || fail "the starter saved into the library is not the bundled starter with the library's instruments"
import json, os, sys
bundled, saved, library = sys.argv[1:]
bundled_parts = json.load(open(bundled, encoding="utf-8"))["parts"]
saved_parts = json.load(open(saved, encoding="utf-8"))["parts"]
if len(saved_parts) != len(bundled_parts):
    sys.exit(f"{len(saved_parts)} parts saved, the bundled starter has {len(bundled_parts)}")
instruments = os.path.join(library, "ORVO Sample Libraries", "Instruments")
for b, s in zip(bundled_parts, saved_parts):
    if not b.get("instrument"):
        continue
    path = s.get("instrument", "")
    if os.path.dirname(path) != instruments or not os.path.isfile(path):
        sys.exit(f"part {s.get('name')!r} names {path!r}, not an instrument of {instruments}")
    if os.path.basename(path) != os.path.basename(b["instrument"]):
        sys.exit(f"part {s.get('name')!r} names {path!r} in place of {b['instrument']!r}")
PY

template_menu_item 2
# The untouched first template may still count as unsaved: "Discard Changes" is the Return answer.
load_chooser="Select a Generative Template \(\.otp\)"
wait_for_window "^(Unsaved changes|$load_chooser)$" "\"Load Template...\" opened no chooser"
if xdotool search --onlyvisible --name "^Unsaved changes$" >/dev/null 2>&1; then answer_window "^Unsaved changes$" Return; fi
wait_for_window "^$load_chooser$" "\"Load Template...\" opened no chooser"
screenshot load-chooser
choose_in_dialog "$load_chooser" "$loaded" return
wait_for_template_loaded "$loaded"
screenshot loaded

# Reports after the load are answered before the template menu opens (template_menu_item).
template_menu_item 4
wait_for_window "^Save Generative Template as\.\.\.$" "\"Save Template As...\" opened no chooser"
screenshot save-chooser
choose_in_dialog "Save Generative Template as\.\.\." "$library/Templates/Saved Copy" return
wait_for_window '^Save "Saved Copy"$' "choosing the file did not ask for the save options"
screenshot save-options
answer_window '^Save "Saved Copy"$' Return

saved="$library/Templates/Saved Copy/Saved Copy.otp"
saved_written() { fail_if_application_ended; [ -f "$saved" ]; }
wait_for "$hang_seconds" saved_written || fail "no template was written at $saved"
screenshot saved

python3 - "$loaded" "$saved" <<'PY' || fail "the saved template differs from the loaded one"
import json, os, sys

loaded_path, saved_path = sys.argv[1], sys.argv[2]
# A key of the starter files that the template reader does not read, so no save writes it back.
UNREAD_KEYS = {"$.filterCutoff"}

def load(path):
    with open(path, encoding="utf-8") as f:
        tree = json.load(f)
    tree.pop("name", None)
    if isinstance(tree.get("moods"), list):
        tree["moods"] = sorted(tree["moods"])
    return tree

def same_file(a, b):
    resolve = lambda p: os.path.normpath(os.path.join(os.path.dirname(loaded_path), p))
    return resolve(a) == os.path.normpath(b)

def diff(a, b, where="$"):
    if isinstance(a, dict) and isinstance(b, dict):
        out = []
        for key in sorted(a):
            path = f"{where}.{key}"
            if key not in b:
                if path not in UNREAD_KEYS:
                    out.append(f"{path}: not in the saved template")
            elif key == "instrument" and isinstance(a[key], str) and isinstance(b[key], str):
                if not same_file(a[key], b[key]):
                    out.append(f"{path}: {a[key]!r} loaded, {b[key]!r} saved")
            else:
                out += diff(a[key], b[key], path)
        return out
    if isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            return [f"{where}: {len(a)} entries loaded, {len(b)} saved"]
        return [d for i, (x, y) in enumerate(zip(a, b)) for d in diff(x, y, f"{where}[{i}]")]
    if isinstance(a, (int, float)) and isinstance(b, (int, float)) and not isinstance(a, bool) and not isinstance(b, bool):
        return [] if abs(a - b) <= 1e-6 else [f"{where}: {a} loaded, {b} saved"]
    return [] if a == b else [f"{where}: {a!r} loaded, {b!r} saved"]

differences = diff(load(loaded_path), load(saved_path))
for line in differences[:20]:
    print(line)
sys.exit(1 if differences else 0)
PY

grep -q '"name": *"Saved Copy"' "$saved" || fail "the saved template is not named \"Saved Copy\""

terminate_and_expect_success

resources_fingerprint >"$work/resources-after.txt"
diff "$work/resources-before.txt" "$work/resources-after.txt" >"$work/resources-diff.log" \
    || fail "the run changed the build's bundled resources"
written_in_build="$(find "$(dirname "$app")" -name '*.otp' -newer "$work/started" -print)"
[ -z "$written_in_build" ] || fail "templates were written into the build: $written_in_build"

# A second start without a template continues the session: "Save Template" offers to overwrite
# the template saved last, not a starter template.
"$app" >"$work/app-second.log" 2>&1 &
app_pid=$!
# The session is restored before the window shows.
locate_window
template_menu_item 3
wait_for "$hang_seconds" window_visible '^Overwrite "Saved Copy"\?$' \
    || { screenshot second-start; fail "the second start did not continue with \"Saved Copy\""; }
answer_window '^Overwrite "Saved Copy"\?$' Escape
terminate_and_expect_success
expect_saved_processor_state
saved_processor_state | grep -qF "currentTemplateFile=\"$saved\"" || fail "the second start's session is not \"Saved Copy\""

echo "PASS"
