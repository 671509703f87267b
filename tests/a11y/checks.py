"""What the accessibility checks share: their failures, the close of the program as a user
closes it, and the closing count."""

import subprocess
import sys

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return condition


def close_program(proc, close_window):
    """Closes the window as the user closes it: the program must end by itself with 0."""
    subprocess.run([close_window, "Form1"], check=False)
    try:
        code = proc.wait(timeout=30)
        check(code == 0, f"the program ends with 0 when its window is closed (ended with {code}"
                         f"{', a signal' if code < 0 else ''})")
    except subprocess.TimeoutExpired:
        check(False, "the program ends when its window is closed")


def finish():
    print(f"{0 if failures else 1} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)
