# Starts a virtual X server of its own (sourced by with-display.sh and by ./orvo test), with a
# screen of the size given as WIDTHxHEIGHTxDEPTH (1920x1200x24 by default). On success sets
# xvfb_pid and xvfb_display (":N") and returns 0; the caller stops the server.
#
# Display numbers start high: without DISPLAY the toolkit connects to display 0, so a test server
# there would give a program that is meant to find no display a window. The server writes its
# number to descriptor 3 once it accepts clients; the descriptor is a pipe read here, so the wait
# ends when the server is ready, or ends without a word when it could not take the number (another
# server has it), however long a loaded machine takes.
#
# The server keeps running as it is when its last client leaves (-noreset): otherwise it resets
# then, and a program that connects during the reset, such as a window manager started just after
# the application that was alone on the display quit, is refused ("Failed to open the display").
start_xvfb() {
    local screen="${1:-1920x1200x24}" fifo_folder fifo number written
    fifo_folder="$(mktemp -d)"
    fifo="$fifo_folder/displayfd"
    mkfifo "$fifo"
    for number in $(seq 91 299); do
        [ -e "/tmp/.X$number-lock" ] && continue
        Xvfb ":$number" -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
        xvfb_pid=$!
        written=""
        read -r written <"$fifo" || true
        if [ "$written" = "$number" ]; then
            rm -rf "$fifo_folder"
            xvfb_display=":$number"
            return 0
        fi
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    done
    rm -rf "$fifo_folder"
    return 1
}
