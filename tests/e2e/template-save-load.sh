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

shot=0
screenshot() {
    shot=$((shot + 1))
    sleep 0.5
    import -window root "$work/shot-$shot-$1.png"
}

# In the toolkit's own file chooser titled $1: types the full path $2 into its file field and
# presses Return, which opens a folder or picks a file; then "Open" (a folder is chosen by opening
# it and pressing "Open") or a second Return (a file is chosen like a double-click on it).
choose_in_dialog() {
    local title="$1" path="$2" confirm="$3" dialog
    wait_for 10 xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 || fail "no chooser titled \"$title\""
    dialog="$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)"
    eval "$(xdotool getwindowgeometry --shell "$dialog" | head -n 5 | sed 's/^/D/')"
    xdotool mousemove $((DX + DWIDTH / 2)) $((DY + DHEIGHT - 64)) click 1
    xdotool key ctrl+a
    xdotool type --delay 20 "$path"
    xdotool key Return
    sleep 0.5
    if [ "$confirm" = open ]; then
        xdotool mousemove $((DX + DWIDTH - 56)) $((DY + DHEIGHT - 25)) click 1
    else
        xdotool key Return
    fi
}

# The bundled resources as the build made them, to compare with after the run.
resources_fingerprint() {
    (cd "$(dirname "$app")/resources" && find . | sort && find . -type f -print0 | sort -z | xargs -0 md5sum)
}
resources_fingerprint >"$work/resources-before.txt"
touch "$work/started"

# The menu item in the template menu at the given place: 2 "Load Template...", 3 "Save Template",
# 4 "Save Template As...".
template_menu_item() {
    xdotool mousemove "${template_button[@]}" click 1
    sleep 1
    local steps=()
    for _ in $(seq "$1"); do steps+=(Down); done
    xdotool key "${steps[@]}" Return
}

"$app" >"$work/app.log" 2>&1 &
app_pid=$!

# Waits for the window and finds its template menu button.
locate_window() {
    wait_for_main_window
    window="$(xdotool search --onlyvisible --name "^ORVO Sampler$" | head -n 1)"
    eval "$(xdotool getwindowgeometry --shell "$window" | head -n 5)"
    template_button=($((X + 98)) $((Y + 51)))
}
locate_window

# The library question comes 700 ms after the window; Return answers "Choose Location...".
sleep 2.5
screenshot library-question
xdotool key Return
sleep 1.5
choose_in_dialog "Choose a location for your ORVO Library" "$place/" open
screenshot folder-chosen
sleep 1
screenshot library-ready
xdotool key Return

wait_for 10 test -f "$settings_file" || fail "no library settings were written"
grep -q "name=\"orvoLibraryRoot\" val=\"$library\"" "$settings_file" || fail "the library root is not $library: $(cat "$settings_file")"
[ -d "$library/ORVO Sample Libraries/Instruments" ] || fail "the library has no instruments folder"

loaded="$(find "$library/Templates" -name '*.otp' | sort | head -n 1 || true)"
[ -n "$loaded" ] || fail "the library received no starter templates"
# The installation job copies the remaining starter instruments; it records the templates last.
wait_for 20 grep -q 'name="seededTemplates"' "$settings_file" || fail "the starter content was not installed into the library"

# "Save Template" on the bundled starter: no Overwrite question, the chooser of a new template.
bundled_starter="$(find "$starter" -name '*.otp' | sort | head -n 1 || true)"
template_menu_item 3
sleep 1.5
screenshot starter-save-chooser
if xdotool search --onlyvisible --name "^Overwrite" >/dev/null 2>&1; then fail "Save offered to overwrite the bundled starter template"; fi
choose_in_dialog "Save Generative Template as\.\.\." "$library/Templates/Garden Session" return
sleep 1.5
screenshot starter-save-options
xdotool key Return
sleep 2
session="$library/Templates/Garden Session/Garden Session.otp"
[ -f "$session" ] || fail "saving the bundled starter wrote no template at $session"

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
sleep 1
# The untouched first template may still count as unsaved: "Discard Changes" is the Return answer.
if xdotool search --onlyvisible --name "^Unsaved changes$" >/dev/null 2>&1; then xdotool key Return; sleep 1; fi
screenshot load-chooser
choose_in_dialog "Select a Generative Template \(\.otp\)" "$loaded" return
sleep 3
screenshot loaded
# Reports after the load (instruments not found, skipped files) are answered with OK.
for _ in 1 2 3; do
    alert="$(xdotool search --onlyvisible --name "^(Instrument\(s\) not found|Some files were skipped)$" 2>/dev/null | head -n 1 || true)"
    [ -n "$alert" ] || break
    xdotool key Return
    sleep 1
done

template_menu_item 4
sleep 1.5
screenshot save-chooser
choose_in_dialog "Save Generative Template as\.\.\." "$library/Templates/Saved Copy" return
sleep 1.5
screenshot save-options
xdotool key Return
sleep 2
screenshot saved

saved="$library/Templates/Saved Copy/Saved Copy.otp"
[ -f "$saved" ] || fail "no template was written at $saved"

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
locate_window
template_menu_item 3
wait_for 10 xdotool search --onlyvisible --name '^Overwrite "Saved Copy"\?$' >/dev/null 2>&1 \
    || { screenshot second-start; fail "the second start did not continue with \"Saved Copy\""; }
xdotool key Escape
sleep 1
terminate_and_expect_success
expect_saved_processor_state
saved_processor_state | grep -qF "currentTemplateFile=\"$saved\"" || fail "the second start's session is not \"Saved Copy\""

echo "PASS"
