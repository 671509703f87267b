#!/usr/bin/python3
"""Measures how a program starts on a Wayland compositor, against baseline programs.

For each run the probe launches the program with WAYLAND_DEBUG=1, so that the client's own
Wayland library logs every request it sends, with the time, on standard error: the first frame
is the first wl_surface.commit after a buffer was attached to that surface (the window's
pixels handed to the compositor, decorations and all). The settle time after it (300 ms unless
--settle says otherwise), the program is ended with SIGTERM, and its peak resident memory is
wait4's rusage. The log costs every program the same few hundred lines.

Runs of the program and of the baselines are interleaved, the order turned and reversed from
round to round (A B C, B C A, C A B, C B A, ...), so that drift of a shared machine falls on
all alike, and each ratio is taken round by round; the figures are the medians.

usage: wayland_probe.py [--runs N] [--warmup N] [--settle MS] [--goal LABEL=FRAME,RSS]...
                        PROGRAM BASELINE...
A program is [LABEL=]PATH. A goal is met when the program's first frame is at most FRAME
times, and its peak RSS at most RSS times, the baseline's of that label (medians of the
per-round ratios). The environment (WAYLAND_DISPLAY, XDG_RUNTIME_DIR) names the compositor.
"""
import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import threading
import time

WRAP = 1 << 32  # libwayland prints the microseconds of CLOCK_REALTIME as a 32-bit number
STAMP = re.compile(rb"^\[ *(\d+)\.(\d{3})\]  -> wl_surface@(\d+)\.(attach|commit)\((wl_buffer@\d+|nil)?")


def realtime_us():
    return time.clock_gettime_ns(time.CLOCK_REALTIME) // 1000


def run_once(path, settle_ms, timeout_s=30):
    """(first frame in ms after the start, peak RSS in KiB)."""
    env = dict(os.environ, WAYLAND_DEBUG="1")
    start = realtime_us()
    process = subprocess.Popen([path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    frame = threading.Event()
    result = {}

    def read():
        attached = set()
        for line in process.stderr:
            m = STAMP.match(line)
            if not m or "ms" in result:
                continue
            stamp = int(m.group(1)) * 1000 + int(m.group(2))
            surface = m.group(3)
            if m.group(4) == b"attach":
                if m.group(5) and m.group(5) != b"nil":
                    attached.add(surface)
            elif surface in attached:
                result["ms"] = ((stamp - start) % WRAP) / 1000.0
                frame.set()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    shown = frame.wait(timeout_s)
    if shown:
        time.sleep(settle_ms / 1000.0)
    process.send_signal(signal.SIGTERM)
    try:
        _, _, usage = os.wait4(process.pid, 0)
    except ChildProcessError:
        usage = None
    process.returncode = 0
    reader.join(5)
    if not shown:
        sys.exit(f"wayland_probe: {path} showed no frame within {timeout_s} s")
    return result["ms"], usage.ru_maxrss if usage else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--settle", type=int, default=300)
    parser.add_argument("--goal", action="append", default=[])
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    if len(args.programs) < 2:
        sys.exit("wayland_probe: a program and at least one baseline")
    programs = []
    for given in args.programs:
        label, _, path = given.rpartition("=")
        programs.append((label or os.path.basename(path), path))
    for label, path in programs:
        if not os.access(path, os.X_OK):
            sys.exit(f"wayland_probe: {label}: {path} is not an executable")

    n = len(programs)
    for _ in range(args.warmup):
        for _, path in programs:
            run_once(path, args.settle)
    samples = {label: [] for label, _ in programs}
    for r in range(args.runs):
        order = list(range(n))
        order = order[r % n:] + order[: r % n]
        if (r // n) % 2:
            order.reverse()
        for i in order:
            label, path = programs[i]
            sample = run_once(path, args.settle)
            samples[label].append(sample)
            if args.verbose:
                print(f"round {r + 1} {label}: first frame {sample[0]:.1f} ms, peak RSS {sample[1] / 1024:.1f} MiB", flush=True)

    main_label = programs[0][0]
    print(f"Wayland ({os.environ.get('BENCH_COMPOSITOR', 'compositor')}), {args.runs} interleaved rounds, settle {args.settle} ms; medians:")
    print(f"{'':14}{'first frame':>14}{'peak RSS':>12}")
    for label, _ in programs:
        frames = [s[0] for s in samples[label]]
        rss = [s[1] / 1024 for s in samples[label]]
        print(f"{label:14}{statistics.median(frames):11.1f} ms{statistics.median(rss):8.1f} MiB")
    goals = {}
    for goal in args.goal:
        label, _, ratios = goal.partition("=")
        frame, _, rss = ratios.partition(",")
        goals[label] = (float(frame), float(rss))
    failed = False
    print("ratios of the program to each baseline, median of the per-round ratios:")
    for label, _ in programs[1:]:
        frame = statistics.median(p[0] / b[0] for p, b in zip(samples[main_label], samples[label]))
        rss = statistics.median(p[1] / b[1] for p, b in zip(samples[main_label], samples[label]))
        line = f"  {main_label} / {label}: first frame {frame:.2f} x, peak RSS {rss:.2f} x"
        if label in goals:
            met = frame <= goals[label][0] and rss <= goals[label][1]
            failed |= not met
            line += f"  (goal {goals[label][0]:.2f} x, {goals[label][1]:.2f} x: {'met' if met else 'NOT MET'})"
        print(line)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
