# Sourced by the scripts that need an X server of their own.
#
#   start_xvfb DISPLAY_FILE SCREEN [LOG]     e.g. start_xvfb "$scratch/display" 1024x768x24
#
# Starts Xvfb on the first free display (-displayfd: the server takes the number itself, so
# runs in parallel never race for one), sets xvfb_pid at once, so that a cleanup trap can
# end the server, waits until it answers and exports DISPLAY. Returns 1 if it did not start.
# The server keeps running as it is when its last client leaves (-noreset): otherwise, on a busy
# machine, a client that connects while it resets (after a look at the screen with xwininfo,
# say) finds nobody there, and its properties are gone.
start_xvfb() {
    local file=$1 screen=$2 log=${3:-/dev/null} display=
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$file" >"$log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 300); do
        display=$(head -n 1 "$file" 2>/dev/null)
        [ -n "$display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$display" ] || return 1
    export DISPLAY=:$display
    # It gives its number once it accepts connections; a client's look makes sure (x11-utils).
    command -v xwininfo >/dev/null || return 0
    for _ in $(seq 300); do
        xwininfo -root >/dev/null 2>&1 && return 0
        kill -0 "$xvfb_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
