# Sourced by the scripts that run the tests: what the tests leave behind, this run's alone.
#
#   leftovers_begin            a temporary folder for this run, the TMPDIR of all it starts
#   ...run the tests...
#   leftovers_check            fails when a test left a folder or a process; then removes both
#
# Every folder a test makes (mktemp, QTemporaryDir, Qt's runtime folder) goes into the run's
# own TMPDIR, and every process a test starts (Xvfb, weston, the buses, the desktop portal,
# the program) has that TMPDIR in its environment: so the check sees this run's leftovers and
# never another run's or another user's, however many run on the machine at the same time.
# XDG_RUNTIME_DIR is a folder of the run's too, as a desktop session has one: the tests that
# start a session of their own give it theirs.

leftovers_begin() {
    leftovers_dir=$(mktemp -d "${TMPDIR:-/tmp}/personnel-tests.XXXXXX") || return 1
    # Open to others as the folder it is in: apt, run by autopkgtest, reads the package from a
    # folder in it as its own user (_apt). The folders in it are made private as usual.
    chmod 755 "$leftovers_dir" || return 1
    leftovers_runtime=$leftovers_dir.runtime
    mkdir -m 700 "$leftovers_runtime" || return 1
    export TMPDIR=$leftovers_dir XDG_RUNTIME_DIR=$leftovers_runtime
}

# The processes whose environment names the run's TMPDIR (the caller's own shell is not one of
# them: a process's environment is the one it was started with).
leftovers_processes() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" = "$$" ] && continue
        grep -qzxF "TMPDIR=$leftovers_dir" "$environ" 2>/dev/null && echo "$pid"
    done
}

leftovers_check() {
    local pids=() pid status=0 entries mounts
    # The check's own commands run without the run's TMPDIR, so that they are not counted.
    export -n TMPDIR XDG_RUNTIME_DIR
    # A process that a test ended may take a moment to be gone; one that still runs after
    # this is a leftover.
    for _ in $(seq 50); do
        mapfile -t pids < <(leftovers_processes)
        [ ${#pids[@]} -eq 0 ] && break
        sleep 0.2
    done
    if [ ${#pids[@]} -gt 0 ]; then
        status=1
        echo "FAIL: the tests left ${#pids[@]} processes running:"
        for pid in "${pids[@]}"; do
            echo "  $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
        done
        kill "${pids[@]}" 2>/dev/null
        sleep 1
        kill -KILL "${pids[@]}" 2>/dev/null
    fi
    # A FUSE mount (the document portal's "doc") keeps its folder from being removed.
    mounts=$(awk -v dir="$leftovers_dir" 'index($2, dir "/") == 1 || index($2, dir ".runtime/") == 1 { print $2 }' /proc/mounts)
    if [ -n "$mounts" ]; then
        status=1
        echo "FAIL: the tests left mounts: $mounts"
        local mount
        for mount in $mounts; do
            fusermount3 -u -z "$mount" 2>/dev/null || fusermount -u -z "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null
        done
    fi
    entries=$( (cd "$leftovers_dir" && find . -mindepth 1 -maxdepth 1; cd "$leftovers_runtime" && find . -mindepth 1 -maxdepth 1 | sed 's|^\.|runtime|') 2>/dev/null | sed 's|^\./||' | sort)
    if [ -n "$entries" ]; then
        status=1
        echo "FAIL: the tests left in the temporary folder: $(echo "$entries" | tr '\n' ' ')"
    fi
    rm -rf "$leftovers_dir" "$leftovers_runtime"
    [ "$status" -eq 0 ] && echo "ok: no folder and no process of the tests left"
    return "$status"
}
