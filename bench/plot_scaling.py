#!/usr/bin/env python3
"""Draws the unflatten scaling chart from MapTextBench's JSON output.

    bench/plot_scaling.py RESULTS.json OUT.png
    bench/plot_scaling.py OUT.png NAME=RESULTS.json [NAME=RESULTS.json ...]

RESULTS.json comes from
    MapTextBench --benchmark_filter='^scaling/' --benchmark_repetitions=5 \
        --benchmark_out=RESULTS.json --benchmark_out_format=json
or from bench/run-all.sh (any run that holds the scaling/... benchmarks will
do). The chart shows ns per entry against the number of entries, with the
entries in key order and in reverse order: for one run the map, RapidJSON
and nlohmann/json; for several named runs (builds or allocators, e.g.
standin-glibc=...json system-glibc=...json) the map of each run, and the two
peers of the first run. Medians are used when a file holds them, otherwise
the median of the single runs. Needs only the Python standard library and
gnuplot (Debian: gnuplot-nox).
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

SYSTEMS = [("map", "map", "#1f77b4"), ("rapidjson", "RapidJSON", "#2ca02c"),
           ("nlohmann", "nlohmann/json", "#d62728")]
# Colours of the map's lines of the second and later runs.
RUN_COLORS = ["#9467bd", "#ff7f0e", "#8c564b", "#e377c2", "#17becf"]
ORDERS = [("key", "key order", 1), ("reverse", "reverse order", 2)]
NAME = re.compile(r"^scaling/(key|reverse)/(\d+)/(\w+)$")
NS_PER_UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def per_entry_ns(results):
    """{(order, entries, system): ns per entry} from the benchmark records."""
    medians, singles = {}, {}
    for record in results.get("benchmarks", []):
        match = NAME.match(record.get("run_name", record.get("name", "")))
        if not match or record.get("error_occurred"):
            continue
        order, entries, system = match.group(1), int(match.group(2)), match.group(3)
        ns = record["real_time"] * NS_PER_UNIT[record.get("time_unit", "ns")] / entries
        key = (order, entries, system)
        if record.get("run_type") == "aggregate":
            if record.get("aggregate_name") == "median":
                medians[key] = ns
        else:
            singles.setdefault(key, []).append(ns)
    for key, values in singles.items():
        medians.setdefault(key, statistics.median(values))
    return medians


def parse_arguments(argv):
    """(output path, [(run name, results path)]) or None for a usage error."""
    if len(argv) == 3 and argv[1].endswith(".json"):
        return argv[2], [("", argv[1])]
    if len(argv) < 3 or any("=" not in a for a in argv[2:]):
        return None
    return argv[1], [tuple(a.split("=", 1)) for a in argv[2:]]


def lines_to_draw(runs):
    """[(title, colour, dash, {entries: ns})] from [(run name, points)]."""
    lines = []
    first_name, first_points = runs[0]
    for system, label, color in SYSTEMS:
        if system == "map":
            drawn = [(name, points, RUN_COLORS[(i - 1) % len(RUN_COLORS)] if i else color)
                     for i, (name, points) in enumerate(runs)]
        else:
            drawn = [(first_name, first_points, color)]
        for name, points, line_color in drawn:
            for order, order_label, dash in ORDERS:
                values = {n: v for (o, n, s), v in points.items() if s == system and o == order}
                if not values:
                    continue
                title = f"{label}, {name}, {order_label}" if name else f"{label}, {order_label}"
                lines.append((title, line_color, dash, values))
    return lines


def gnuplot_script(data, output, sizes, lines):
    plots = [f"'{data}' using 1:{i + 2} with linespoints lw 2 pt 7 "
             f"dt {dash} lc rgb '{color}' title '{title}'"
             for i, (title, color, dash, _) in enumerate(lines)]
    return "\n".join([
        "set terminal pngcairo size 900,600 font 'sans,10'",
        f"set output '{os.path.abspath(output)}'",
        "set datafile missing '?'",
        "set title 'Reading a map text (JSON text for the peers): ns per entry'",
        "set logscale x 10",
        f"set xrange [{sizes[0] / 1.5}:{sizes[-1] * 1.5}]",
        "set yrange [0:*]",
        "set xlabel 'entries'",
        "set ylabel 'ns per entry (median)'",
        "set grid",
        "set key below horizontal maxrows 4",
        "plot " + ", \\\n     ".join(plots),
    ]) + "\n"


def main(argv):
    parsed = parse_arguments(argv)
    if parsed is None:
        sys.stderr.write(__doc__)
        return 2
    output, sources = parsed
    runs = []
    for name, path in sources:
        with open(path, encoding="utf-8") as f:
            points = per_entry_ns(json.load(f))
        if not points:
            sys.stderr.write(f"{path}: no scaling/... benchmarks in it\n")
            return 1
        runs.append((name, points))
    if shutil.which("gnuplot") is None:
        sys.stderr.write("gnuplot not found (Debian package gnuplot-nox)\n")
        return 1

    lines = lines_to_draw(runs)
    sizes = sorted({n for _, _, _, values in lines for n in values})
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "scaling.dat")
        with open(data, "w", encoding="utf-8") as f:
            for n in sizes:
                cells = [values.get(n) for _, _, _, values in lines]
                f.write(" ".join([str(n)] + ["?" if v is None else f"{v:.3f}" for v in cells]))
                f.write("\n")
        subprocess.run(["gnuplot"], input=gnuplot_script(data, output, sizes, lines), text=True,
                       check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
