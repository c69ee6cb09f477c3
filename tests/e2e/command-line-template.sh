#!/usr/bin/env bash
# A template named on the command line that no template opens (a mistyped name): the application
# starts as it would without it, with the starter template on a first start, and says that the
# file was not opened and why, on standard error and, with a window, in an alert over it. Without
# a display it starts headless and says so on standard error too.
#   usage: command-line-template.sh <path to ORVO>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

app="$1"

require_tools xvfb-run xdotool
rerun_on_virtual_display "$0" "$@"

begin_windowed_run command-line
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

echo "PASS"
