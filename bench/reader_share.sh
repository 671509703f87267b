#!/bin/bash
# What reading the window's description costs in a start: the program's start up to its
# shown window (bench/form_load.cpp, offscreen), counted in instructions by callgrind, which
# gives the same count from run to run however busy the machine is. Prints the instructions
# of the whole run and of each phase of building the form, with each one's share.
#
#   bench/reader_share.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$here/build-bench}
"$here/scripts/install-deps.sh" build bench

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERSONNEL_BENCH=ON >/dev/null
cmake --build "$build" --target bench_form_load >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS LC_ALL LC_MESSAGES LANGUAGE
# Each thread counted on its own: the window waits for the main thread's work only.
QT_QPA_PLATFORM=offscreen QT_ENABLE_HIGHDPI_SCALING=0 LANG=C.UTF-8 \
    valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$out/callgrind.out" \
    "$build/bench/bench_form_load" 2>"$out/valgrind.log" || { cat "$out/valgrind.log"; exit 1; }
callgrind_annotate --inclusive=yes --threshold=100 "$out/callgrind.out-01" >"$out/annotated.txt"

# Each function's inclusive count, once: callgrind_annotate lists a function once for each
# source file inlined into it, with the same count, and a recursive call again with "'2".
python3 - "$out/annotated.txt" <<'PY'
import re, sys
inclusive, total = {}, 0
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    m = re.match(r"^\s*([\d,]+) \(\s*[\d.]+%\)\s+(\S.*)$", line)
    if not m:
        continue
    count, what = int(m.group(1).replace(",", "")), m.group(2)
    if what == "PROGRAM TOTALS":
        total = count
        continue
    if what.startswith("=>") or what.startswith("*"):
        continue
    name = re.sub(r" \[[^\]]*\]$", "", what)
    name = name.split(":", 1)[1] if re.match(r"^[^ (<]*:", name) else name
    if re.search(r"'\d+$", name):
        continue
    inclusive[name] = max(inclusive.get(name, 0), count)

def counted(pattern):
    return sum(n for name, n in inclusive.items() if re.search(pattern, name))

rows = [
    ("all of it, main thread", None),
    ("building the form", r"^TForm::readDescription\("),
    ("  reading the description", r"^FormReader::read\("),
    ("    Qt's JSON parser", r"^QJsonDocument::fromJson\("),
    ("    making the components (widgets made by constructors)", r"ClassRegistry::add<\w+>\(\)::\{lambda\(TComponent\*\)#1\}>::_M_invoke"),
    ("    setting the properties (setters included)", r"^FormReader::Context::applyProperty\("),
    ("  loaded(): widgets made and settled", r"^FormReader::finishLoading\("),
    ("  FormCreate: the full expansion", r"^TForm1::FormCreate\("),
]
print(f"{'the start, to the window shown and the end':56} {'instructions':>12} {'share':>7}")
parts = {}
for what, pattern in rows:
    n = total if pattern is None else counted(pattern)
    parts[what.strip()] = n
    print(f"{what:56} {n:12d} {100 * n / total:6.1f}%")
own = parts["reading the description"] - sum(parts[k] for k in ("Qt's JSON parser",
      "making the components (widgets made by constructors)", "setting the properties (setters included)"))
print(f"{'    the reader itself (the rest of reading)':56} {own:12d} {100 * own / total:6.1f}%")
PY
