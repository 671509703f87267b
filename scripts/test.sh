#!/bin/bash
# The test command: installs what it needs, builds the program and runs every test (unit,
# widget and end-to-end), then does both again with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, where any report fails the run.
#
#   scripts/test.sh [CTEST_OPTION...]        e.g. scripts/test.sh -R e2e_title
#
# Builds go to build-test/ and build-test-asan/ (BUILD_DIR and ASAN_BUILD_DIR change them);
# the fuzz step builds build-test-fuzz/.
# A step runs even when an earlier one failed, so one run shows every failure; the command
# fails when any step did. To add a step: write a function step_NAME and list NAME in steps.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-test}
asan_build=${ASAN_BUILD_DIR:-$here/build-test-asan}
jobs=$(nproc)
ctest_options=("$@")
steps=(tests sanitized_tests fuzz)

# What both ctest runs counted, for the closing line.
tests_passed=0
tests_failed=0

configure_and_build() {
    local dir=$1
    shift
    mkdir -p "$dir"
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir/configure.log" 2>&1 ||
        { cat "$dir/configure.log"; echo "configuring $dir failed"; return 1; }
    cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1 ||
        { grep -E -B2 -A12 'error|FAILED' "$dir/build.log" | head -n 200; echo "building $dir failed (log: $dir/build.log)"; return 1; }
}

run_suite() {
    local dir=$1 log
    log=$(mktemp)
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${ctest_options[@]}" 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    # "100% tests passed, 0 tests failed out of 12"
    local summary
    summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    rm -f "$log"
    if [ -z "$summary" ]; then
        echo "ctest in $dir ran no test"
        return 1
    fi
    local failed total
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
    tests_passed=$((tests_passed + total - failed))
    tests_failed=$((tests_failed + failed))
    return "$status"
}

step_tests() {
    configure_and_build "$build" -DPERSONNEL_SANITIZE=OFF && run_suite "$build"
}

step_sanitized_tests() {
    configure_and_build "$asan_build" -DPERSONNEL_SANITIZE=ON || return 1
    # The tests hand their environment on to the programs they start, so these reach the
    # real executable in the end-to-end tests too. A report ends the process (halt) and
    # fails its test; the end-to-end tests also look for reports on standard error, since
    # a program expected to exit 1 would hide one behind its exit code.
    ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1 \
    LSAN_OPTIONS=suppressions=$here/scripts/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        run_suite "$asan_build"
}

step_fuzz() {
    # The description reader under libFuzzer for a minute (fuzz/run.sh); any finding fails.
    local dir=$here/build-test-fuzz
    mkdir -p "$dir"
    FUZZ_BUILD_DIR=$dir "$here/fuzz/run.sh" 60 >"$dir/fuzz.log" 2>&1 ||
        { tail -n 60 "$dir/fuzz.log"; echo "fuzzing failed (log: $dir/fuzz.log, inputs: $dir/findings/)"; return 1; }
    grep -E '^Done [0-9]+ runs' "$dir/fuzz.log"
}

echo "== install"
"$here/scripts/install-deps.sh" build test fuzz || exit 1

results=()
status=0
for step in "${steps[@]}"; do
    echo "== $step"
    SECONDS=0
    if "step_$step"; then
        results+=("$step: passed (${SECONDS}s)")
    else
        results+=("$step: FAILED (${SECONDS}s)")
        status=1
    fi
done

echo "== summary"
printf '%s\n' "${results[@]}"
echo "tests: $tests_passed passed, $tests_failed failed"
exit "$status"
