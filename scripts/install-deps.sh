#!/bin/bash
# Installs the Debian 12 packages that a part of the work needs, and only those missing.
#
#   scripts/install-deps.sh GROUP...      groups: build, test, fuzz, bench, package
#
# As root it installs with apt-get; otherwise it names what is missing and the command
# that installs it, and fails.
set -euo pipefail

packages_of() {
    case $1 in
    # The program: compiler, build tools, Qt 6 Widgets (whose CMake files want the OpenGL
    # headers), what is embedded at build time (the font and Qt's Russian texts) and the tools
    # that cut the font down; Qt's platform headers and the Wayland client library, for the
    # end of a Wayland session, and Qt's Wayland platform, which the program takes in one, with
    # its client library's development files (the program's own buffer integration); the
    # X client library, which reads the X desktop's text resolution before Qt starts; the ICE
    # library, whose report of a lost session manager the program takes over.
    build) packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core python3-fonttools
                     qt6-translations-l10n qt6-base-private-dev libwayland-dev qt6-wayland qt6-wayland-dev libxcb1-dev
                     libice-dev) ;;
    # The test suite: Xvfb and a window manager for the end-to-end tests and the X client
    # libraries they are written with; the validators and X tools of the installation check;
    # the session bus, the accessibility bus and the client that reads the window as a
    # screen reader does, with xdotool to type into it; setxkbmap for the keyboard layouts of
    # the shortcut test; the Wayland sessions: weston, XWayland and libweston for the tests'
    # compositor module, and the desktops' own compositors, GNOME's mutter and KDE's
    # kwin_wayland, with KDE's Breeze window decoration that kwin draws; Orca, the screen reader whose speech the test of what it says reads;
    # libSM and libICE for the tests' own session manager; GNOME's desktop portal (with its GTK
    # backend) and gsettings, for the high-contrast setting that the portal reads.
    test) packages=(xvfb openbox libxcb1-dev libxcb-xtest0-dev desktop-file-utils appstream x11-utils
                    dbus at-spi2-core python3-pyatspi xdotool x11-xkb-utils weston xwayland libweston-10-dev
                    orca libsm-dev libice-dev xdg-desktop-portal xdg-desktop-portal-gtk libglib2.0-bin
                    mutter kwin-wayland breeze) ;;
    # The fuzz target of the description reader (fuzz/run.sh): clang with libFuzzer.
    fuzz) packages=(clang libclang-rt-14-dev) ;;
    # The start-up benchmark (bench/run.sh): its own Xvfb and session bus (and the
    # accessibility bus for BENCH_A11Y=1, GNOME's desktop portal for BENCH_PORTAL), and the
    # probe's X libraries; valgrind, whose callgrind counts the instructions of the reader's
    # share (bench/reader_share.sh); the compositors of its Wayland mode (BENCH_WAYLAND).
    bench) packages=(xvfb dbus at-spi2-core xdg-desktop-portal xdg-desktop-portal-gtk libglib2.0-bin libxcb1-dev
                     libxcb-damage0-dev valgrind mutter kwin-wayland weston) ;;
    # The Debian package (the test command's package step): its build tools (debhelper's
    # cmake build system; the build needs no root, so no fakeroot), lintian, autopkgtest to
    # run debian/tests, and git, which lists the work tree's files for the copy it builds.
    package) packages=(build-essential dpkg-dev debhelper lintian autopkgtest git) ;;
    *)
        echo "install-deps.sh: no package group \"$1\" (groups: build, test, fuzz, bench, package)" >&2
        exit 2
        ;;
    esac
}

[ $# -gt 0 ] || { echo "usage: scripts/install-deps.sh GROUP... (groups: build, test, fuzz, bench, package)" >&2; exit 2; }
wanted=()
for group in "$@"; do
    packages_of "$group"
    wanted+=("${packages[@]}")
done

# Each package once, however many of the groups name it.
missing=()
declare -A named=()
for package in "${wanted[@]}"; do
    [ -n "${named[$package]:-}" ] && continue
    named[$package]=1
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root, then run this command again:" >&2
    echo "    apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
echo "Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
