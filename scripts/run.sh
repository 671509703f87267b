#!/bin/bash
# Builds the program and starts it on the current display (Wayland or X11, as Qt chooses);
# -iconic or -maximized are passed on to it.
#
#   scripts/run.sh [-iconic | -maximized]
#
# The build goes to build-run/ (BUILD_DIR to change it).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-run}

"$here/scripts/install-deps.sh" build
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target Project1
exec "$build/Project1" "$@"
