#!/bin/bash
# Start-up benchmark: builds the program, the two baseline Qt windows (one label; the whole
# window written by hand) and the probe in build-bench (the same CMake flags for all), starts
# its own Xvfb and session bus and runs the probe on them, interleaved.
#
#   bench/run.sh [--runs N] [--warmup N] [--settle MS] [--verbose]   (default 15 runs each)
#   BENCH_NO_SESSION_BUS=1 bench/run.sh ...               (no session bus)
#   BENCH_BASELINE=other/build/Project1 bench/run.sh ...   (this build against another only)
#   BENCH_LANG=ru_RU.UTF-8 bench/run.sh ...               (all under that locale; C.UTF-8
#                                                          if unset: Qt's texts untranslated)
#   BENCH_ALSO="label=path ..." bench/run.sh ...          (more programs in the same run, as
#                                                          columns beside the two baselines)
#   BENCH_A11Y=1 bench/run.sh ...                         (as under a screen reader: the
#                                                          accessibility bus up beside the
#                                                          session bus and Qt's bridge on,
#                                                          QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
#   BENCH_PORTAL=1 bench/run.sh ...                       (GNOME's desktop portal answering on
#                                                          the session bus, xdg-desktop-portal
#                                                          with its GTK backend, high contrast
#                                                          off; BENCH_PORTAL=high-contrast: on)
#   BENCH_WAYLAND=mutter bench/run.sh ...                 (on a Wayland compositor instead of
#                                                          Xvfb, with no X server: GNOME's
#                                                          mutter, KDE's kwin_wayland ("kwin")
#                                                          or weston, each headless; the first
#                                                          frame and peak RSS from the client's
#                                                          own Wayland log, bench/wayland_probe.py)
#
# Installs what it needs (scripts/install-deps.sh build bench) when run as root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$here/build-bench}
"$here/scripts/install-deps.sh" build bench

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERSONNEL_BENCH=ON >/dev/null
cmake --build "$build" --target Project1 bench_baseline bench_hand_written startup_probe >/dev/null

# Our own display, whichever number is free, and our own session bus, as every desktop
# session has one: without it each start of either program launches a bus for itself
# (dbus-launch) and is timed with it, which BENCH_NO_SESSION_BUS=1 measures. No session
# manager: the programs would register with the desktop's.
unset SESSION_MANAGER
displayfile=$(mktemp)
busfile=$(mktemp)
xvfb_pid=
compositor=
runtime_dir=
bus=
a11y_bus=
portal=
portal_backend=
portal_config=
trap 'kill $compositor $portal $portal_backend $a11y_bus $xvfb_pid $bus 2>/dev/null
      wait $compositor $portal $portal_backend $a11y_bus $xvfb_pid $bus 2>/dev/null
      rm -rf "$displayfile" "$busfile" "$portal_config" "$runtime_dir"' EXIT
# shellcheck source=../scripts/xvfb.sh
. "$here/scripts/xvfb.sh"
wayland=${BENCH_WAYLAND:-}
if [ -z "$wayland" ]; then
    start_xvfb "$displayfile" 1280x1024x24 || { echo "bench/run.sh: Xvfb did not start" >&2; exit 1; }
else
    unset DISPLAY
fi
if [ "${BENCH_NO_SESSION_BUS:-0}" = 1 ]; then
    unset DBUS_SESSION_BUS_ADDRESS
else
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$busfile" 2>/dev/null &
    bus=$!
    for _ in $(seq 100); do
        [ -s "$busfile" ] && break
        sleep 0.05
    done
    [ -s "$busfile" ] || { echo "bench/run.sh: the session bus did not start" >&2; exit 1; }
    export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$busfile")
fi
if [ "${BENCH_A11Y:-0}" = 1 ]; then
    [ -n "$bus" ] || { echo "bench/run.sh: BENCH_A11Y needs the session bus" >&2; exit 1; }
    # The accessibility bus, as a desktop session starts it, and Qt's bridge turned on, as a
    # running screen reader has it (the bridge connects at each program's start).
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    a11y_bus=$!
    for _ in $(seq 100); do
        dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
        sleep 0.05
    done
    dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 ||
        { echo "bench/run.sh: the accessibility bus did not start" >&2; exit 1; }
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
else
    unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON
fi

if [ "${BENCH_PORTAL:-0}" != 0 ]; then
    [ -n "$bus" ] || { echo "bench/run.sh: BENCH_PORTAL needs the session bus" >&2; exit 1; }
    # GNOME's portal as a GNOME session runs it, its settings in a key file of its own. The
    # backend first, so that the portal finds it rather than having the bus start one.
    portal_config=$(mktemp -d)
    on=false
    [ "$BENCH_PORTAL" = high-contrast ] && on=true
    portal_env=(env XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME="$portal_config")
    "${portal_env[@]}" gsettings set org.gnome.desktop.a11y.interface high-contrast $on
    "${portal_env[@]}" /usr/libexec/xdg-desktop-portal-gtk >/dev/null 2>&1 &
    portal_backend=$!
    for _ in $(seq 100); do
        dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
            string:org.freedesktop.impl.portal.desktop.gtk 2>/dev/null | grep -q true && break
        sleep 0.05
    done
    "${portal_env[@]}" /usr/libexec/xdg-desktop-portal >/dev/null 2>&1 &
    portal=$!
    # Asked before it has its name, the bus would start a portal of its own without the settings.
    for _ in $(seq 100); do
        dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
            string:org.freedesktop.portal.Desktop 2>/dev/null | grep -q true && break
        sleep 0.05
    done
    read_setting() {
        dbus-send --session --dest=org.freedesktop.portal.Desktop --print-reply /org/freedesktop/portal/desktop \
            org.freedesktop.portal.Settings.Read string:org.gnome.desktop.a11y.interface string:high-contrast 2>/dev/null
    }
    for _ in $(seq 100); do
        read_setting | grep -q "boolean $on" && break
        sleep 0.05
    done
    read_setting | grep -q "boolean $on" || { echo "bench/run.sh: the desktop portal does not answer" >&2; exit 1; }
fi

# Both programs see the same environment: the xcb platform, no scaling, one locale, given by
# LANG alone as a desktop session gives it.
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS LC_ALL LC_MESSAGES LANGUAGE
export QT_ENABLE_HIGHDPI_SCALING=0 LANG=${BENCH_LANG:-C.UTF-8}

if [ -n "$wayland" ]; then
    # The compositor in a runtime folder of its own, headless, on the session bus; the
    # programs connect to its socket there.
    runtime_dir=$(mktemp -d)
    chmod 700 "$runtime_dir"
    export XDG_RUNTIME_DIR=$runtime_dir XDG_SESSION_TYPE=wayland
    unset WAYLAND_DISPLAY WAYLAND_SOCKET QT_WAYLAND_CLIENT_BUFFER_INTEGRATION
    socket=bench-wayland
    case $wayland in
    mutter)
        mutter --headless --wayland --no-x11 --virtual-monitor 1280x1024 --wayland-display="$socket" >"$runtime_dir/log" 2>&1 &
        ;;
    kwin)
        # kwin_wayland carries a file capability (cap_sys_resource) that a container may not
        # grant, and then cannot be executed; a plain copy runs. KWin takes its own Qt
        # platform only under its own name.
        mkdir "$runtime_dir/kwin"
        cp /usr/bin/kwin_wayland "$runtime_dir/kwin/kwin_wayland"
        QT_QPA_PLATFORM= "$runtime_dir/kwin/kwin_wayland" --virtual --no-lockscreen --socket "$socket" --width 1280 --height 1024 \
            >"$runtime_dir/log" 2>&1 &
        ;;
    weston)
        weston --backend=headless-backend.so --use-pixman --socket="$socket" --idle-time=0 --no-config --width=1280 \
            --height=1024 >"$runtime_dir/log" 2>&1 &
        ;;
    *) echo "bench/run.sh: BENCH_WAYLAND is mutter, kwin or weston" >&2; exit 2 ;;
    esac
    compositor=$!
    for _ in $(seq 200); do
        [ -S "$runtime_dir/$socket" ] && break
        sleep 0.05
    done
    [ -S "$runtime_dir/$socket" ] || { cat "$runtime_dir/log" >&2; echo "bench/run.sh: $wayland did not start" >&2; exit 1; }
    sleep 1 # its outputs and shell up, as when a session's programs start
    export WAYLAND_DISPLAY=$socket BENCH_COMPOSITOR=$wayland
    # The goals there: the program's first frame at most 0.65 times, and its peak RSS at most
    # half, those of a window with one label.
    program=program="${BENCH_PROGRAM:-$build/Project1}"
    # shellcheck disable=SC2086  # BENCH_ALSO is a list of words
    python3 "$here/bench/wayland_probe.py" --goal one-label=0.65,0.50 "$@" "$program" \
        one-label="$build/bench/bench_baseline" hand-written="$build/bench/bench_hand_written" ${BENCH_ALSO:-}
    exit
fi

# The goals: the program costs no more than the same window written by hand, and at most
# 15% more than a window with one label.
program=program="${BENCH_PROGRAM:-$build/Project1}"
if [ -n "${BENCH_BASELINE:-}" ]; then
    "$build/bench/startup_probe" "$@" "$program" baseline="$BENCH_BASELINE"
else
    # shellcheck disable=SC2086  # BENCH_ALSO is a list of words
    "$build/bench/startup_probe" --goal one-label=1.15 --goal hand-written=1.00 "$@" "$program" \
        one-label="$build/bench/bench_baseline" hand-written="$build/bench/bench_hand_written" ${BENCH_ALSO:-}
fi
