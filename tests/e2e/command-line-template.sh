#!/usr/bin/env bash
# A template named on the command line that no template opens (a mistyped name, a damaged file):
# the application starts as it would without it, with the starter template on a first start, and
# says that the file was not opened and why, on standard error and, with a window, in an alert over
# it. On a first start without a library, the library question comes only once that alert is
# answered, so that the Return meant for the alert answers the alert. Without a display it starts
# headless and says so on standard error too.
#   usage: command-line-template.sh <path to ORVO>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

app="$1"

require_tools xvfb-run xdotool
rerun_on_virtual_display "$0" "$@"

begin_windowed_run command-line
broken="$work/Broken.otp"
printf 'this is { not json' >"$broken"
said_broken="The template $broken was not opened: it could not be read as a template (Failed to parse template JSON: "

# A first start without a library, naming a damaged template: the starter opens all the same, the
# alert says why the file was not, and the library question waits for the alert's answer.
"$app" "$broken" >"$work/app.log" 2>&1 &
app_pid=$!
wait_for_main_window
wait_for_log_line "$said_broken" "the damaged template was not reported on standard error"
wait_for_log_line "Loaded the template " "the first start did not open the starter template after a damaged one"
wait_for_window "^Couldn't load template$" "no alert said that the damaged template was not opened"
alert="$shown_window"
wait_for "$hang_seconds" has_focus "$alert" || fail "the alert never had the keyboard focus"
wait_for_log_line "\"Choose your ORVO Library\" waits until the window on the screen is answered" \
    "the library question did not wait for the alert"
window_visible "^Choose your ORVO Library$" && fail "the library question covered the alert"
xdotool key Return
wait_for_window_gone "^Couldn't load template$" "the alert did not close on Return"
wait_for_window "^Choose your ORVO Library$" "the library question did not come once the alert was answered"
question="$shown_window"
wait_for "$hang_seconds" has_focus "$question" || fail "the library question never had the keyboard focus"
window_visible "^Choose a location for your ORVO Library$" && fail "the Return meant for the alert opened the folder chooser"
xdotool key Escape
wait_for_window_gone "^Choose your ORVO Library$" "the library question did not close on Escape (Not Now)"
window_visible "^ORVO Sampler$" || fail "the window went with the library question"

terminate_and_expect_success
mv "$work/app.log" "$work/first-start.log"

# A new home with a library: the next start is a first start again.
rm -rf "$HOME"
use_fresh_home
use_library "$HOME/ORVO"
missing="$work/Nigth Drive.otp"
said="The template $missing was not opened: there is no such file."

# With a window: a first start opens the starter template all the same, and the alert says why
# the named file was not opened.
"$app" "$missing" >"$work/app.log" 2>&1 &
app_pid=$!
wait_for_main_window
wait_for_log_line "$said" "the missing template was not reported on standard error"
wait_for_log_line "Loaded the template " "the first start did not open the starter template"
wait_for_window "^Couldn't load template$" "no alert said that the template was not opened"
alert="$shown_window"
wait_for "$hang_seconds" has_focus "$alert" || fail "the alert never had the keyboard focus"
xdotool key Return
wait_for_window_gone "^Couldn't load template$" "the alert did not close on Return"
window_visible "^ORVO Sampler$" || fail "the window went with the alert"

terminate_and_expect_success
mv "$work/app.log" "$work/window.log"

# Headless: nothing to show it in but standard error.
env -u DISPLAY "$app" "$missing" >"$work/app.log" 2>&1 &
app_pid=$!
wait_for_log_line "runs without a window" "the application did not start headless without a display"
wait_for_log_line "$said" "headless, the missing template was not reported"
terminate_and_expect_success
mv "$work/app.log" "$work/headless.log"

env -u DISPLAY "$app" "$broken" >"$work/app.log" 2>&1 &
app_pid=$!
wait_for_log_line "$said_broken" "headless, the damaged template was not reported"
terminate_and_expect_success

echo "PASS"
