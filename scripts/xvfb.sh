# Sourced by the scripts that need an X server of their own.
#
#   start_xvfb DISPLAY_FILE SCREEN [LOG]     e.g. start_xvfb "$scratch/display" 1024x768x24
#
# Starts Xvfb on the first free display (-displayfd: the server takes the number itself, so
# runs in parallel never race for one), sets xvfb_pid at once, so that a cleanup trap can
# end the server, waits until it answers and exports DISPLAY. Returns 1 if it did not start.
start_xvfb() {
    local file=$1 screen=$2 log=${3:-/dev/null} display=
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$file" >"$log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        display=$(head -n 1 "$file" 2>/dev/null)
        [ -n "$display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$display" ] || return 1
    export DISPLAY=:$display
}
