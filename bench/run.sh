#!/bin/bash
# Start-up benchmark: builds the program, a baseline Qt window and the probe in build-bench
# (the same CMake flags for all), starts its own Xvfb and runs the probe on them, interleaved.
#
#   bench/run.sh [--runs N] [--warmup N] [--verbose]      (default 15 runs each)
#
# Installs what it needs (scripts/install-deps.sh build bench) when run as root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$here/build-bench}
"$here/scripts/install-deps.sh" build bench

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERSONNEL_BENCH=ON >/dev/null
cmake --build "$build" --target Project1 bench_baseline startup_probe >/dev/null

# Our own display, whichever number is free.
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -f "$displayfile"' EXIT
for _ in $(seq 100); do
    [ -s "$displayfile" ] && break
    sleep 0.05
done
[ -s "$displayfile" ] || { echo "bench/run.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$displayfile")

# Both programs see the same environment: the xcb platform, no scaling, one locale.
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
export QT_ENABLE_HIGHDPI_SCALING=0 LANG=C.UTF-8

"$build/bench/startup_probe" "$@" "$build/Project1" "$build/bench/bench_baseline"
