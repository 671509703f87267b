#!/bin/bash
# Builds the form-description fuzzer in build-fuzz with clang (libFuzzer, ASan, UBSan) and
# runs it for a bounded time on the seeds in fuzz/corpus plus the real description.
# Fails on any finding; the input that caused it lands in build-fuzz/findings/.
#
#   fuzz/run.sh [SECONDS] [extra libFuzzer options]     (default 60 s)
#   fuzz/run.sh 3600 -fork=8                            (an hour, eight processes)
#   build-fuzz/fuzz/form_reader_fuzzer FILE             (replay one input)
#
# Installs what it needs (scripts/install-deps.sh build fuzz) when run as root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$here/build-fuzz}
"$here/scripts/install-deps.sh" build fuzz
seconds=${1:-60}
shift || true

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPERSONNEL_SANITIZE=ON -DPERSONNEL_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target form_reader_fuzzer form_dictionary >/dev/null

# The corpus grows in the build folder; the seeds and the real description stay as they are.
corpus=$build/corpus
mkdir -p "$corpus" "$build/findings"
cp "$here/resources/tform1.json" "$corpus/tform1.json"

export QT_QPA_PLATFORM=offscreen QT_ENABLE_HIGHDPI_SCALING=0 LANG=C.UTF-8
# The words of descriptions, from the classes the reader knows.
"$build/fuzz/form_dictionary" >"$build/form.dict"
# A smaller quarantine than the default 256 MB leaves room under the RSS limit on long runs.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=64}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/fuzz/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# The real description is 17 kB; four times that leaves room to grow without wasting runs.
"$build/fuzz/form_reader_fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
    -dict="$build/form.dict" -artifact_prefix="$build/findings/" -print_final_stats=1 "$@" \
    "$corpus" "$here/fuzz/corpus"
