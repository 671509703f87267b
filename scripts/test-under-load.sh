#!/bin/bash
# The test suite on a busy machine, as a shared CI machine is: RUNS times in a row (5) with
# every core kept busy by a busy loop of its own, then once with ctest running twice as many
# tests at a time as there are cores. Every run must pass and leave nothing behind (the check
# of scripts/leftovers.sh, as scripts/test.sh ends with); the command fails otherwise.
#
#   scripts/test-under-load.sh [CTEST_OPTION...]       e.g. scripts/test-under-load.sh -E orca
#
# It builds BUILD_DIR (build-test/) as scripts/test.sh does, after installing what that needs;
# JOBS tests run at a time in the busy runs (default: the number of cores), RUNS sets their
# number.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-test}
cores=$(nproc)
jobs=${JOBS:-$cores}
runs=${RUNS:-5}
ctest_options=("$@")

"$here/scripts/install-deps.sh" build test || exit 1
mkdir -p "$build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERSONNEL_SANITIZE=OFF >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1 ||
    { tail -n 60 "$build/build.log"; echo "building $build failed"; exit 1; }

# One busy loop per core, started before the run's folders, so that they are not the run's.
busy=()
stop_busy() {
    [ ${#busy[@]} -gt 0 ] && kill "${busy[@]}" 2>/dev/null && wait "${busy[@]}" 2>/dev/null
    busy=()
}
trap stop_busy EXIT
trap 'exit 143' TERM INT

# shellcheck source=leftovers.sh
. "$here/scripts/leftovers.sh"
tmp=${TMPDIR:-/tmp}

results=()
status=0
# run NAME CTEST_JOBS
run() {
    local name=$1 parallel=$2 log summary
    TMPDIR=$tmp
    leftovers_begin || return 1
    log=$leftovers_dir.log
    SECONDS=0
    ctest --test-dir "$build" --output-on-failure -j "$parallel" "${ctest_options[@]}" >"$log" 2>&1
    local ctest_status=$?
    summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
    grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*(\*\*\*|Failed|Timeout)' "$log"
    [ "$ctest_status" -eq 0 ] || grep -E -A40 '^(FAIL|QFATAL|FAIL!)' "$log" | head -n 80
    local left=ok
    leftovers_check || left=FAILED
    rm -f "$log"
    results+=("$name: ${summary:-no summary} (${SECONDS}s), leftovers $left")
    echo "${results[-1]}"
    [ "$ctest_status" -eq 0 ] && [ "$left" = ok ]
}

for _ in $(seq "$cores"); do
    (while :; do :; done) &
    busy+=($!)
done
for i in $(seq "$runs"); do
    run "run $i of $runs, $cores cores busy, ctest -j $jobs" "$jobs" || status=1
done
stop_busy
run "ctest -j $((2 * cores))" $((2 * cores)) || status=1

echo "== summary"
printf '%s\n' "${results[@]}"
exit "$status"
