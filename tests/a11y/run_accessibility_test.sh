#!/bin/bash
# Starts an X server, a session bus and the accessibility bus, turns accessibility on as a
# screen reader would, and runs CHECK (check_accessibility.py or check_orca_speech.py, in
# this folder) against PROGRAM, which the check closes with CLOSE_WINDOW at the end.
#
#   run_accessibility_test.sh CHECK PROGRAM CLOSE_WINDOW
#
# With A11Y_HIGH_CONTRAST=1 the desktop asks for high contrast as GNOME does: its desktop
# portal (xdg-desktop-portal and its GTK backend) runs on the session bus with the setting on.
set -u
check=$1 program=$2 close_window=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/xvfb.sh
. "$here/../../scripts/xvfb.sh"
scratch=$(mktemp -d)
xvfb_pid= session=
# shellcheck disable=SC2317 # run by the trap
cleanup() {
    # Everything of the session (its buses, the portal, the check and what it started) is
    # in a process session of its own: all of it is ended, and gone, before its folder goes.
    if [ -n "$session" ]; then
        kill -- -"$session" 2>/dev/null
        for _ in $(seq 100); do
            pgrep -s "$session" >/dev/null || break
            sleep 0.1
        done
        pkill -KILL -s "$session" 2>/dev/null
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
start_xvfb "$scratch/display" 1024x768x24 || { echo "Xvfb did not start"; echo "0 passed, 1 failed"; exit 1; }
export XDG_RUNTIME_DIR=$scratch
# Nor the desktop's session manager, which the program would register with.
unset SESSION_MANAGER
# Not exec: the trap must still end the X server afterwards. In a process session of its own
# (setsid, which a background job runs without forking: $! is the session's id). Unbuffered, and with its status
# when it is not the check's own, so that a check that ends abnormally says so. Waited for in
# the background, so that the script, ended from outside (a test's time out), ends the X
# server at once, and with it whatever the check started on it (Orca, the program).
setsid dbus-run-session --config-file="$here/../e2e/support/session_bus.conf" -- bash -c '
  # Its settings (ScreenReaderEnabled is a GSettings key) in memory: kept in the user'"'"'s dconf
  # database they would need the dconf service, which this bus does not start, and would be
  # shared with every other session of the user.
  GSETTINGS_BACKEND=memory /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  for _ in $(seq 50); do
    dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.freedesktop.DBus.Properties.Get \
      string:org.a11y.Status string:IsEnabled >/dev/null 2>&1 && break
    sleep 0.1
  done
  dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:ScreenReaderEnabled variant:boolean:true >/dev/null
  if [ "${A11Y_HIGH_CONTRAST:-0}" = 1 ]; then
    portal_env=(env XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME="$XDG_RUNTIME_DIR/config")
    "${portal_env[@]}" gsettings set org.gnome.desktop.a11y.interface high-contrast true
    # The backend first, so that the portal finds it rather than having the bus start one.
    "${portal_env[@]}" /usr/libexec/xdg-desktop-portal-gtk >/dev/null 2>&1 &
    for _ in $(seq 100); do
      dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.impl.portal.desktop.gtk 2>/dev/null | grep -q true && break
      sleep 0.05
    done
    "${portal_env[@]}" /usr/libexec/xdg-desktop-portal >/dev/null 2>&1 &
    # Asked before it has its name, the bus would start a portal of its own without the settings.
    for _ in $(seq 100); do
      dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.portal.Desktop 2>/dev/null | grep -q true && break
      sleep 0.05
    done
    asks=
    for _ in $(seq 100); do
      dbus-send --session --dest=org.freedesktop.portal.Desktop --print-reply /org/freedesktop/portal/desktop \
        org.freedesktop.portal.Settings.Read string:org.gnome.desktop.a11y.interface string:high-contrast 2>/dev/null |
        grep -q "boolean true" && asks=1 && break
      sleep 0.05
    done
    [ -n "$asks" ] || { echo "the desktop portal does not ask for high contrast"; echo "0 passed, 1 failed"; exit 1; }
  fi
  /usr/bin/python3 -u -B "$0" "$1" "$2"
  status=$?
  # The buses and the portal end with the check, before the session bus does.
  kill $(jobs -p) 2>/dev/null
  wait
  [ "$status" -le 1 ] || echo "the check ended with status $status"
  exit "$status"' "$here/$check" "$program" "$close_window" &
session=$!
trap 'exit 143' TERM INT
wait "$session"
status=$?
[ "$status" = 0 ] || echo "run_accessibility_test.sh: status $status"
exit "$status"
