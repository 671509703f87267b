#!/bin/bash
# The test command: installs what it needs, builds the program and runs every test (unit,
# widget and end-to-end), then does both again with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, where any report fails the run.
#
# Last, it builds the Debian package, installs, starts, closes and purges it (as root).
# At the end it checks that the tests left nothing behind: no folder in the temporary folder
# and no process (Xvfb, weston, a bus, the desktop portal, the program) running; any fails
# the run (scripts/leftovers.sh).
#
#   scripts/test.sh [CTEST_OPTION...]        e.g. scripts/test.sh -R e2e_title
#   TEST_STEPS="package" scripts/test.sh      only the steps named (default: all of them)
#
# Builds go to build-test/ and build-test-asan/ (BUILD_DIR and ASAN_BUILD_DIR change them);
# the fuzz step builds build-test-fuzz/, the package step build-test-package/.
# A step runs even when an earlier one failed, so one run shows every failure; the command
# fails when any step did. To add a step: write a function step_NAME, list NAME in steps and
# give its package groups in groups_of_step.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-test}
asan_build=${ASAN_BUILD_DIR:-$here/build-test-asan}
jobs=${JOBS:-$(nproc)}
ctest_options=("$@")
steps=(tests sanitized_tests fuzz package)
[ -n "${TEST_STEPS:-}" ] && read -r -a steps <<<"$TEST_STEPS"

# The package groups of scripts/install-deps.sh that a step needs.
groups_of_step() {
    case $1 in
    tests | sanitized_tests) echo build test ;;
    fuzz) echo build fuzz ;;
    # The package's build (without the test-only Build-Depends), the close tool of the
    # end-to-end tests and the X server and tools that the start check uses.
    package) echo build test package ;;
    esac
}

# What both ctest runs counted, for the closing line.
tests_passed=0
tests_failed=0

configure() {
    local dir=$1
    shift
    mkdir -p "$dir"
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir/configure.log" 2>&1 ||
        { cat "$dir/configure.log"; echo "configuring $dir failed"; return 1; }
}

configure_and_build() {
    local dir=$1
    shift
    configure "$dir" "$@" || return 1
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

step_package() {
    # The Debian package (debian/) as a user gets it: built from a copy of the work tree,
    # checked with lintian, installed with apt-get (which brings in its dependencies), the
    # installed program started and closed, then purged, with nothing of it left behind; and
    # the package's own autopkgtest on the same .deb. It installs and purges, so root only.
    if [ "$(id -u)" -ne 0 ]; then
        echo "the package step installs and purges the package: run it as root, or leave it out (TEST_STEPS=\"tests sanitized_tests fuzz\")"
        return 1
    fi
    local dir=$here/build-test-package
    # dpkg-buildpackage writes what it makes into the folder above the source tree: the copy
    # is built in a folder of its own, so that all of it stays in build-test-package/.
    local src=$dir/personnel
    rm -rf "$dir"
    mkdir -p "$src"
    # The work tree as it stands (tracked and new files, less what .gitignore ignores), as
    # the other steps build it, not only what is committed; no build folder comes along.
    (cd "$here" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
        tar --null -T - -cf -) | tar -xf - -C "$src" || { echo "copying the work tree failed"; return 1; }

    # Without the test suite: the tests step runs it (nocheck skips dh_auto_test, and the
    # profile of that name leaves out the Build-Depends that only the suite needs). Source
    # and binary, so that lintian sees the source package too.
    (cd "$src" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" DEB_BUILD_PROFILES=nocheck dpkg-buildpackage -us -uc) \
        >"$dir/build.log" 2>&1 || { tail -n 60 "$dir/build.log"; echo "dpkg-buildpackage failed (log: $dir/build.log)"; return 1; }
    local debs=("$dir"/personnel_*.deb)   # the program's package; the debug symbols' is personnel-dbgsym_*
    if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
        echo "no single personnel_*.deb in $dir"
        return 1
    fi
    local deb=${debs[0]}
    echo "built ${deb#"$dir/"}"

    # No error and no warning; the informational tags are shown too. Lintian leaves folders of
    # its own (mldbm-elf-*) in its temporary folder: one in the package's folder, removed after.
    mkdir -p "$dir/lintian-tmp"
    TMPDIR=$dir/lintian-tmp lintian --display-info --fail-on error,warning "$dir"/personnel_*.changes >"$dir/lintian.log" 2>&1
    local lintian_status=$?
    rm -rf "$dir/lintian-tmp"
    grep -v 'running with root privileges is not recommended' "$dir/lintian.log"
    [ "$lintian_status" -eq 0 ] || { echo "lintian failed (log: $dir/lintian.log)"; return 1; }
    echo "lintian: no error, no warning"

    export DEBIAN_FRONTEND=noninteractive
    local apt=(apt-get -o DPkg::Lock::Timeout=300 -y -q)
    # One left installed by an earlier run would hide what this one installs.
    if dpkg-query -W -f='${Status}' personnel 2>/dev/null | grep -q ' installed$'; then
        "${apt[@]}" purge personnel >"$dir/purge-earlier.log" 2>&1 || { cat "$dir/purge-earlier.log"; return 1; }
    fi
    # The package's paths that are there already (shared folders such as /usr/share/icons):
    # those may stay after the purge, no other.
    dpkg-deb --fsys-tarfile "$deb" | tar -tf - | sed -e 's|^\.||' -e 's|/$||' | grep -v '^$' >"$dir/contents.list"
    local path
    while IFS= read -r path; do
        { [ -e "$path" ] || [ -L "$path" ]; } && echo "$path"
    done <"$dir/contents.list" >"$dir/there-before.list"

    (cd "$dir" && "${apt[@]}" install "./${deb#"$dir/"}") >"$dir/install.log" 2>&1 ||
        { tail -n 30 "$dir/install.log"; echo "apt-get install failed (log: $dir/install.log)"; return 1; }
    dpkg -L personnel >"$dir/installed.list"
    local failures=0 expected
    for expected in /usr/bin/Personnel /usr/share/applications/org.example.personnel.desktop \
        /usr/share/metainfo/org.example.personnel.metainfo.xml /usr/share/man/man1/Personnel.1.gz \
        /usr/share/doc/personnel/copyright /usr/share/icons/hicolor/{32x32,64x64,128x128,256x256}/apps/org.example.personnel.png; do
        if ! grep -qxF "$expected" "$dir/installed.list" || [ ! -e "$expected" ]; then
            echo "FAIL: the package does not install $expected"
            failures=$((failures + 1))
        fi
    done
    echo "installed: $(grep -c . "$dir/installed.list") paths"

    # The installed program on an Xvfb of its own, closed as a user closes it (the close tool
    # of the end-to-end tests sends WM_DELETE_WINDOW), must end with 0.
    local close_window=$build/tests/e2e/close_window
    if [ ! -x "$close_window" ]; then
        { configure "$build" -DPERSONNEL_SANITIZE=OFF && cmake --build "$build" -j "$jobs" --target close_window >"$build/build.log" 2>&1; } ||
            { echo "building close_window failed (log: $build/build.log)"; return 1; }
    fi
    CLOSE_WINDOW=$close_window "$here/debian/tests/start-and-close" || failures=$((failures + 1))
    # And in a Wayland session of its own.
    "$here/debian/tests/start-on-wayland" || failures=$((failures + 1))

    "${apt[@]}" purge personnel >"$dir/purge.log" 2>&1 ||
        { tail -n 30 "$dir/purge.log"; echo "apt-get purge failed (log: $dir/purge.log)"; return 1; }
    if dpkg-query -W -f='${Status}' personnel 2>/dev/null | grep -q 'installed'; then
        echo "FAIL: personnel is still known to dpkg after the purge: $(dpkg-query -W -f='${Status}' personnel)"
        failures=$((failures + 1))
    fi
    local left=()
    while IFS= read -r path; do
        [ "$path" = /. ] && continue
        { [ -e "$path" ] || [ -L "$path" ]; } && ! grep -qxF "$path" "$dir/there-before.list" && left+=("$path")
    done <"$dir/installed.list"
    if [ ${#left[@]} -eq 0 ]; then
        echo "ok: purged, nothing of the $(grep -c . "$dir/installed.list") installed paths left but the folders there before"
    else
        echo "FAIL: left behind after the purge: ${left[*]}"
        failures=$((failures + 1))
    fi

    # The autopkgtest (debian/tests) on this .deb, as "autopkgtest DEB SOURCE -- null" runs
    # it: on this machine, installing the package and the tests' Depends itself.
    if autopkgtest "$deb" "$src/" -- null >"$dir/autopkgtest.log" 2>&1; then
        sed -n '/@@@@ summary/,$p' "$dir/autopkgtest.log" | grep -E ' (PASS|FAIL|SKIP)' | sed 's/^/autopkgtest: /'
    else
        tail -n 40 "$dir/autopkgtest.log"
        echo "FAIL: autopkgtest (log: $dir/autopkgtest.log)"
        failures=$((failures + 1))
    fi
    "${apt[@]}" purge personnel >>"$dir/purge.log" 2>&1 || failures=$((failures + 1))
    [ "$failures" -eq 0 ]
}

groups=()
for step in "${steps[@]}"; do
    declare -F "step_$step" >/dev/null ||
        { echo "test.sh: no step \"$step\" (steps: tests sanitized_tests fuzz package)" >&2; exit 2; }
    read -r -a step_groups <<<"$(groups_of_step "$step")"
    groups+=("${step_groups[@]}")
done

echo "== install"
"$here/scripts/install-deps.sh" "${groups[@]}" || exit 1

# This run's own temporary folder and runtime folder, looked at when the steps are done.
# shellcheck source=leftovers.sh
. "$here/scripts/leftovers.sh"
leftovers_begin || { echo "test.sh: no temporary folder for the run"; exit 1; }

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

echo "== leftovers"
if leftovers_check; then
    results+=("leftovers: none")
else
    results+=("leftovers: FAILED")
    status=1
fi

echo "== summary"
printf '%s\n' "${results[@]}"
echo "tests: $tests_passed passed, $tests_failed failed"
exit "$status"
