#!/bin/bash
# Starts an X server, a session bus and the accessibility bus, turns accessibility on as a
# screen reader would, and runs the accessibility check against PROGRAM.
set -u
program=$1
here=$(cd "$(dirname "$0")" && pwd)
for d in $(seq 80 140); do [ -e /tmp/.X11-unix/X$d ] || [ -e /tmp/.X$d-lock ] || { display=$d; break; }; done
Xvfb :$display -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done
export DISPLAY=:$display
export XDG_RUNTIME_DIR=$(mktemp -d)
exec dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  for _ in $(seq 50); do
    dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.freedesktop.DBus.Properties.Get \
      string:org.a11y.Status string:IsEnabled >/dev/null 2>&1 && break
    sleep 0.1
  done
  dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:ScreenReaderEnabled variant:boolean:true >/dev/null
  /usr/bin/python3 "$0" "$1"' "$here/check_accessibility.py" "$program"
