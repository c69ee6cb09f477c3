#!/usr/bin/env bash
# Runs a test program that opens windows or paints components: on the display of the environment
# when one answers (./orvo test starts one virtual X server for the whole run), else on a private
# virtual X server for this one program.
#
# Suites that type into windows need the display's keyboard focus to stay with their window; on a
# shared display the windows of tests running beside them take it away. Suites that count paints
# need their window left alone: another test's window opening over it or closing makes the server
# ask for a repaint of what it uncovered. Suites that copy and read back the clipboard need its
# selection to stay theirs, and a display has one clipboard for every program on it. They get a
# private virtual X server even when a shared one answers.
focus_suites='TypingDialogsTest|StatesDialogTest|ModelessToolWindow|LaneEditorTest|MenusTest|RefreshTest|OrvoAlert'
focus_suites+='|OscMappingDialogTest|CheckTemplateWindowTest'

needs_own_display=false
for argument in "$@"; do
    if [[ "$argument" =~ ^--gtest_filter=($focus_suites)\. ]]; then
        needs_own_display=true
    fi
done

if ! $needs_own_display && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
if ! start_xvfb; then
    echo "with-display.sh: no virtual X server could start" >&2
    exit 1
fi
trap 'kill "$xvfb_pid" 2>/dev/null' EXIT

DISPLAY="$xvfb_display" "$@"
