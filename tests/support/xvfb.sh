# Starts a virtual X server of its own (sourced by with-display.sh and by ./orvo test). On success
# sets xvfb_pid and xvfb_display (":N") and returns 0; the caller stops the server.
#
# The server picks a free display number and writes it to descriptor 3 once it accepts clients. The
# descriptor is a pipe read here, so the wait ends when the server is ready or when it ends without
# writing, however long a loaded machine takes to start it.
start_xvfb() {
    local fifo_folder fifo number=""
    fifo_folder="$(mktemp -d)"
    fifo="$fifo_folder/displayfd"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r number <"$fifo" || true
    rm -rf "$fifo_folder"
    if [ -z "$number" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        return 1
    fi
    xvfb_display=":$number"
}
