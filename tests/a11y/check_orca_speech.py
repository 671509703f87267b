#!/usr/bin/python3
"""What the screen reader says: starts Orca with openbox, then the program, walks through the
window with the keyboard and compares Orca's speech, key by key, with what a sighted user sees.

Usage: check_orca_speech.py PROGRAM CLOSE_WINDOW   (run inside an X server and a session bus with
the accessibility bus up; see run_accessibility_test.sh).

Orca runs once per user on the whole machine: if one of this user's is already running, the
check waits for it to end (ORCA_WAIT), and fails if it does not, leaving it alone. Orca's speech goes nowhere (no speech server can start, and
none listens where it looks), and every line it would say is read from its debug log, which
is a terminal so that Orca writes each line as it logs it. ORCA_LOG_DIR=folder keeps that log
(orca-debug.log) after the check, with the events the program sent as Orca received them."""

import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tty

from checks import check, close_program, finish

PROGRAM = sys.argv[1]
CLOSE_WINDOW = sys.argv[2]
DEADLINE = 10.0
# How long another Orca may keep this check waiting for its turn.
ORCA_WAIT = 240.0

# What Orca says, key by key. The enterprise page opens with the focus on the tab row.
STARTUP = ["Form1.", "Предприятие page tab list."]
WALK = [
    ("Tab", ["Отделы tree", "Управляющий expanded."]),
    ("Down", ["Директор."]),
    ("Down", ["Бухгалтер."]),
    ("Tab", ["Сведения text.", "Memo1."]),
    ("Tab", ["Предприятие page tab list."]),
    ("Left", ["Человек page tab."]),
    ("Tab", ["Ф.И.О. text."]),
    ("Tab", ["Образование editable combo box."]),
    ("Tab", ["Год рождения text.", "1980 selected."]),
    # Review by character and by word (Orca's flat review, on the keypad), from the caret after
    # the last digit.
    ("KP_Down", ["blank"]),
    ("KP_End", ["0"]),
    ("KP_End", ["8"]),
    ("KP_Next", ["0"]),
    ("KP_Begin", ["1980"]),
    ("Tab", ["Text unselected.", "Специальность editable combo box."]),
    ("Tab", ["Телефон text."]),
    ("Tab", ["Семейное положение panel.", "Семейное положение.", "Вдовец/Вдова.", "selected radio button"]),
    ("Tab", ["Военнообязанный check box checked."]),
    ("Tab", ["Страховка check box not checked."]),
    ("Tab", ["Лояльность slider 0."]),
    ("Tab", ["Человек page tab list."]),
    # A page switch from a field of the person page puts the focus into the tree.
    ("Tab", ["Ф.И.О. text."]),
    ("ctrl+Tab", ["Отделы tree", "Бухгалтер."]),
]


class SpeechLog:
    """Orca's debug log, read from the terminal it writes to, kept whole in a file beside it;
    the lines it would have spoken are collected as they come, each with the number of key
    presses Orca had logged before it, so that each line is heard after the key it follows."""

    # "SPEECH OUTPUT: 'text'{voice}", "'text'[{voice}]" for a reviewed word, or "'8' {voice}"
    # for a character read alone. A key's echo, "'tab ' {voice}", is left out: it says the key,
    # not the window.
    SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'(\[?\{[^{}]*\}\]?)?$|SPEECH OUTPUT: '(.*[^ ])' \{[^{}]*\}$")
    PRESSED = "PROCESS ATSPI_KEY_PRESSED_EVENT:"

    def __init__(self, path):
        self.master, slave = os.openpty()
        tty.setraw(slave)  # no line discipline: the log arrives as written
        self.terminal = os.ttyname(slave)
        self.slave = slave
        self.file = open(path, "w", encoding="utf-8", errors="replace")
        self.lines = []
        self.spoken = []  # (key presses before it, text)
        self.presses = 0
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            pending += chunk
            *complete, pending = pending.split(b"\n")
            with self.cond:
                for raw in complete:
                    line = raw.decode("utf-8", "replace").rstrip("\r")
                    self.file.write(line + "\n")
                    self.lines.append(line)
                    if self.PRESSED in line:
                        self.presses += 1
                    elif m := self.SPOKEN.search(line):
                        self.spoken.append((self.presses, m.group(1) if m.group(1) is not None else m.group(3)))
                self.file.flush()
                self.cond.notify_all()

    def wait(self, predicate, timeout=DEADLINE):
        """Waits until predicate() holds (it is called with the lock held) or the time is up."""
        end = time.monotonic() + timeout
        with self.cond:
            while not predicate():
                left = end - time.monotonic()
                if left <= 0:
                    return False
                self.cond.wait(left)
            return True

    def logged(self, text):
        return self.wait(lambda: any(text in line for line in self.lines))

    def heard(self, after, before=None):
        """What Orca said after the key press `after` (0: the start) and before `before`."""
        return [t for n, t in self.spoken if n >= after and (before is None or n < before)]

    def wait_heard(self, after, count):
        """Waits until Orca has taken a key press past `after` and said `count` lines after it
        (or the time is up): the pace of the walk, one key after the last one's speech."""
        self.wait(lambda: self.presses > after and len(self.heard(after + 1)) >= count)

    def mark(self):
        with self.cond:
            return self.presses


def other_orcas():
    out = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True).stdout
    return [int(p) for p in out.split()]


def start_openbox(home):
    # Its stock configuration, not the user's. It announces itself on the root before it is
    # ready, and runs the --startup command once it is.
    ready = os.path.join(home, "openbox-ready")
    env = dict(os.environ, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home, XDG_DATA_HOME=home)
    wm = subprocess.Popen(["openbox", "--sm-disable", "--startup", f"touch '{ready}'"], env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end and wm.poll() is None:
        if os.path.exists(ready):
            return wm
        time.sleep(0.05)
    check(False, "openbox started")
    return wm


def compare(what, expected, heard):
    check(heard == expected, f"{what}: Orca says {heard}, expected {expected}")


def stop(proc, name, timeout=10):
    """Ends a process this check started: asked first, then killed."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        print(f"{name} did not end when asked; killing it", flush=True)
        proc.kill()
        proc.wait(timeout=timeout)


def main(scratch):
    if not shutil.which("orca"):
        check(False, "Orca is installed (apt-get install orca)")
        return
    # One check at a time on the machine takes Orca (a lock on its executable, so that no lock
    # file is left), and it waits for another run's Orca to end: several runs of the suite, or
    # of other programs' that start Orca, share the machine.
    orca_lock = os.open(shutil.which("orca"), os.O_RDONLY)
    end = time.monotonic() + ORCA_WAIT
    while True:
        try:
            fcntl.flock(orca_lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            break
        except BlockingIOError:
            if time.monotonic() > end:
                check(False, f"another check held Orca for {ORCA_WAIT:.0f} s")
                return
            time.sleep(0.2)
    while (others := other_orcas()) and time.monotonic() < end:
        time.sleep(0.2)
    if others:
        check(False, f"another Orca of this user is running (pid {', '.join(map(str, others))}) after {ORCA_WAIT:.0f} s; "
                     "the check runs only without one, and does not end it")
        return
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    # A desktop in English, so that Orca's words are its English ones; the program's own
    # captions are Russian whatever the language.
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANGUAGE"}
    env.update(LANG="C.UTF-8", HOME=home, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home, XDG_DATA_HOME=home,
               GSETTINGS_BACKEND="memory",
               # No speech server: none can be started, and none listens where Orca looks.
               SPEECHD_CMD="/bin/false", SPEECHD_ADDRESS="unix_socket:" + os.path.join(scratch, "no-speech"))
    wm = orca = proc = None
    log_dir = os.environ.get("ORCA_LOG_DIR", scratch)
    os.makedirs(log_dir, exist_ok=True)
    log = SpeechLog(os.path.join(log_dir, "orca-debug.log"))
    try:
        wm = start_openbox(home)
        prefs = os.path.join(scratch, "orca-prefs")
        os.makedirs(prefs)
        orca = subprocess.Popen(["orca", "--user-prefs", prefs, "--debug-file", log.terminal], env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        if not check(log.logged("ORCA: Startup complete notification made"), "Orca starts up"):
            return
        start = len(log.spoken)
        proc = subprocess.Popen([PROGRAM], env=env)
        log.wait(lambda: len(log.spoken) >= start + len(STARTUP))
        # Each key's speech is what Orca said from its press to the next key's; a key of
        # several presses (ctrl+Tab) has them all.
        marks = []
        for key, expected in WALK:
            marks.append(log.mark())
            subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
            log.wait_heard(marks[-1], len(expected))
        with log.cond:
            compare("start-up", STARTUP, [t for n, t in log.spoken[start:] if n == 0])
            for i, (key, expected) in enumerate(WALK):
                compare(f"key {i + 1}, {key}", expected, log.heard(marks[i] + 1, marks[i + 1] + 1 if i + 1 < len(marks) else None))
        close_program(proc, CLOSE_WINDOW)
    finally:
        stop(proc, "the program")
        stop(orca, "Orca")
        stop(wm, "openbox")


# Ended from outside (a test's time out), it still ends what it started.
signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended from outside"))
with tempfile.TemporaryDirectory() as scratch_dir:
    main(scratch_dir)
finish()
