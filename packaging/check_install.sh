#!/bin/bash
# Installs the build into a scratch DESTDIR and checks what a desktop sees of it: the desktop
# entry and the metainfo pass their validators, the icons are the program's icon at every
# theme size, and the installed program's window has the class that its desktop entry names.
#
#   check_install.sh CMAKE BUILD_DIR CONFIG BINDIR DATADIR APP_ID EXECUTABLE ICON_TOOL ICON_SOURCE CLOSE_WINDOW SIZE...
#
# BINDIR and DATADIR are the install directories as configured (relative to the prefix, or
# absolute). The program is started on an Xvfb of its own, and closed with CLOSE_WINDOW.
set -u

cmake=$1 build_dir=$2 config=$3 bindir=$4 datadir=$5 app_id=$6 executable=$7 icon_tool=$8 icon_source=$9
close_window=${10}
shift 10
sizes=("$@")

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
need() { command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (package $2)"; exit 1; }; }
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need Xvfb xvfb
need xwininfo x11-utils
need xprop x11-utils

scratch=$(mktemp -d "${TMPDIR:-/tmp}/personnel-install.XXXXXX")
program_pid='' xvfb_pid=''
# shellcheck disable=SC2317 # run by the trap
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
# Everything the check and the programs it runs write goes into its own folder, never into
# the user's or another test's.
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_CACHE_HOME=$scratch/home/.cache \
    XDG_DATA_HOME=$scratch/home/.local/share XDG_RUNTIME_DIR=$scratch/runtime

# An unusual prefix, so that a path that ignores it shows.
prefix=/opt/personnel-check
destdir=$scratch/root
under_prefix() { case $1 in /*) echo "$destdir$1" ;; *) echo "$destdir$prefix/$1" ;; esac; }

# cmake --install also writes the build's record of an installation (install_manifest.txt),
# which uninstalling a real installation reads: it is put back as it was at once, one check
# of this build at a time, so that checks side by side never take each other's for the first.
install_into_destdir() {
    local manifest=$build_dir/install_manifest.txt saved=$scratch/install_manifest.saved status
    [ -f "$manifest" ] && cp -p "$manifest" "$saved"
    DESTDIR=$destdir "$cmake" --install "$build_dir" --config "$config" --prefix "$prefix" >"$scratch/install.log" 2>&1
    status=$?
    if [ -f "$saved" ]; then cp -p "$saved" "$manifest"; else rm -f "$manifest"; fi
    return "$status"
}
if ! (flock 9 && install_into_destdir) 9>"$build_dir/install_manifest.lock"; then
    cat "$scratch/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi
pass "installed into DESTDIR under $prefix"

share=$(under_prefix "$datadir")
program=$(under_prefix "$bindir")/$executable
desktop=$share/applications/$app_id.desktop
metainfo=$share/metainfo/$app_id.metainfo.xml
for file in "$program" "$desktop" "$metainfo"; do
    [ -f "$file" ] || fail "${file#"$destdir"} is not installed"
done
[ -x "$program" ] || { fail "no executable program at ${program#"$destdir"}"; exit 1; }
[ -f "$desktop" ] && [ -f "$metainfo" ] || exit 1
# Nothing may land outside the prefix.
stray=$(find "$destdir" -path "$destdir$prefix" -prune -o ! -type d -print)
[ -z "$stray" ] || fail "installed outside the prefix: $stray"

# The validators, with their hints and notes counted as failures too.
if output=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$output" ]; then
    pass "desktop-file-validate"
else
    fail "desktop-file-validate: $output"
fi
if output=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1); then
    pass "appstreamcli validate: $(echo "$output" | tail -n 1)"
else
    fail "appstreamcli validate: $output"
fi
if output=$(appstreamcli validate-tree --no-net --strict "$destdir$prefix" 2>&1); then
    pass "appstreamcli validate-tree: $(echo "$output" | tail -n 1)"
else
    fail "appstreamcli validate-tree: $output"
fi

entry() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
wm_class=$(entry StartupWMClass)
icon=$(entry Icon)
exec_line=$(entry Exec)
[ -n "$wm_class" ] || fail "the desktop entry has no StartupWMClass"
[ "$icon" = "$app_id" ] || fail "the desktop entry's icon is '$icon', not '$app_id'"
[ "${exec_line%% *}" = "$executable" ] || fail "the desktop entry runs '$exec_line', not the installed $executable"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" \
    || fail "the metainfo does not launch $app_id.desktop"
grep -q "<binary>$executable</binary>" "$metainfo" || fail "the metainfo does not name the binary $executable"

# Each theme icon is the program's icon, whole pixels enlarged.
for size in "${sizes[@]}"; do
    png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
    if [ ! -f "$png" ]; then
        fail "no ${size}x${size} icon"
    elif output=$("$icon_tool" check "$icon_source" "$png" "$size" 2>&1); then
        pass "${size}x${size} icon"
    else
        fail "${size}x${size} icon: $output"
    fi
done

# The installed program on a display of its own: its window's class must be the entry's.
# shellcheck source=../scripts/xvfb.sh
. "$(dirname "$0")/../scripts/xvfb.sh"
if ! start_xvfb "$scratch/display" 1024x768x24 "$scratch/xvfb.log"; then
    cat "$scratch/xvfb.log"
    fail "Xvfb did not start"
    exit 1
fi
# With no session bus given, an address where none answers: launching one means a fork from
# one of Qt's threads, which can hang under the sanitizers (see tests/e2e/support). No session
# manager: the program would register with the desktop's, and end with its session.
bus=${DBUS_SESSION_BUS_ADDRESS:-unix:path=$scratch/no-session-bus}
(cd "$scratch" && exec env -u WAYLAND_DISPLAY -u SESSION_MANAGER QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS="$bus" "$program" >"$scratch/program.log" 2>&1) &
program_pid=$!

window=
for _ in $(seq 300); do
    window=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Form1":.*/\1/p' | head -n 1)
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$window" ]; then
    cat "$scratch/program.log"
    fail "no Form1 window appeared"
    exit 1
fi
class_line=$(xprop -id "$window" WM_CLASS)
# WM_CLASS(STRING) = "instance", "class"
instance=$(echo "$class_line" | sed -n 's/^WM_CLASS(STRING) = "\(.*\)", "\(.*\)"$/\1/p')
class=$(echo "$class_line" | sed -n 's/^WM_CLASS(STRING) = "\(.*\)", "\(.*\)"$/\2/p')
if [ -n "$class" ] && [ "$class" = "$wm_class" ]; then
    pass "the window's class is the entry's StartupWMClass '$wm_class' (instance '$instance')"
else
    fail "the window's WM_CLASS is [$class_line], the desktop entry's StartupWMClass is '$wm_class'"
fi

# Closed as the user closes it, it ends by itself with 0.
"$close_window" Form1
code=
for _ in $(seq 300); do
    kill -0 "$program_pid" 2>/dev/null || { wait "$program_pid"; code=$?; break; }
    sleep 0.1
done
if [ "$code" = 0 ]; then
    pass "the installed program ends with 0 when its window is closed"
    program_pid=
else
    cat "$scratch/program.log"
    fail "the installed program did not end with 0 when its window was closed (${code:-still running}; over 128: a signal)"
fi

if [ "$failures" -eq 0 ]; then
    echo "all install checks passed"
    exit 0
fi
echo "$failures install checks failed"
exit 1
