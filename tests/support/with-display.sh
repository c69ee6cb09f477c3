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
#
# Suites that write the root window's properties (the desktop's work area) or place windows on a
# laptop's screen get a private server of 1366 x 768; those that need a window manager framing
# their windows get openbox on it, when it is installed. A private server is announced to the
# program in ORVO_TEST_OWN_DISPLAY, a window manager in ORVO_TEST_WINDOW_MANAGER.
focus_suites='TypingDialogsTest|StatesDialogTest|ModelessToolWindow|LaneEditorTest|MenusTest|RefreshTest|OrvoAlert'
focus_suites+='|OscMappingDialogTest|CheckTemplateWindowTest'
small_screen_suites='DesktopWorkArea|AlertUnderAPanel|ToolWindowUnderAPanel|FramedToolWindow'
managed_suites='FramedToolWindow'

needs_own_display=false
screen=1920x1200x24
needs_window_manager=false
for argument in "$@"; do
    if [[ "$argument" =~ ^--gtest_filter=($focus_suites)\. ]]; then
        needs_own_display=true
    fi
    if [[ "$argument" =~ ^--gtest_filter=($small_screen_suites)\. ]]; then
        needs_own_display=true
        screen=1366x768x24
    fi
    if [[ "$argument" =~ ^--gtest_filter=($managed_suites)\. ]]; then
        needs_window_manager=true
    fi
done

if ! $needs_own_display && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
if ! start_xvfb "$screen"; then
    echo "with-display.sh: no virtual X server could start" >&2
    exit 1
fi
wm_pid=""
wm_home=""
trap 'kill $wm_pid "$xvfb_pid" 2>/dev/null; [ -z "$wm_home" ] || rm -rf "$wm_home"' EXIT
export DISPLAY="$xvfb_display" ORVO_TEST_OWN_DISPLAY=1

if $needs_window_manager && command -v openbox >/dev/null; then
    # In a home of its own, as the tests have: openbox reads its settings and keeps its sessions there.
    wm_home="$(mktemp -d)"
    HOME="$wm_home" XDG_CONFIG_HOME="$wm_home/.config" XDG_CACHE_HOME="$wm_home/.cache" openbox >/dev/null 2>&1 &
    wm_pid=$!
    # From the moment openbox names itself on the root window, it is the one that maps new windows.
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        if ! kill -0 "$wm_pid" 2>/dev/null; then
            echo "with-display.sh: openbox ended while it started" >&2
            exit 1
        fi
        sleep 0.1
    done
    export ORVO_TEST_WINDOW_MANAGER=openbox
fi

"$@"
