#!/bin/bash
# Starts an X server, a session bus and the accessibility bus, turns accessibility on as a
# screen reader would, and runs the accessibility check against PROGRAM.
set -u
program=$1
here=$(cd "$(dirname "$0")" && pwd)
# -displayfd: the server takes the first free display itself, so parallel tests never race
# for a number.
scratch=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$scratch"' EXIT
display=
for _ in $(seq 100); do
    display=$(head -n 1 "$scratch/display")
    [ -n "$display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
[ -n "$display" ] || { echo "Xvfb did not start"; echo "0 passed, 1 failed"; exit 1; }
export DISPLAY=:$display
export XDG_RUNTIME_DIR=$scratch
# Not exec: the trap must still end the X server afterwards.
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  for _ in $(seq 50); do
    dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.freedesktop.DBus.Properties.Get \
      string:org.a11y.Status string:IsEnabled >/dev/null 2>&1 && break
    sleep 0.1
  done
  dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:ScreenReaderEnabled variant:boolean:true >/dev/null
  /usr/bin/python3 "$0" "$1"' "$here/check_accessibility.py" "$program"
