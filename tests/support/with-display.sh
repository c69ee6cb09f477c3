#!/usr/bin/env bash
# Runs a test program that opens windows or paints components: on the display of the environment
# when one answers (./orvo test starts one virtual X server for the whole run), else on a private
# virtual X server for this one program.
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" "$@"
