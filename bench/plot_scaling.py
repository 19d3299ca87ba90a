#!/usr/bin/env python3
"""Draws the unflatten scaling chart from MapTextBench's JSON output.

    bench/plot_scaling.py RESULTS.json OUT.png

RESULTS.json comes from
    MapTextBench --benchmark_filter='^scaling/' --benchmark_repetitions=5 \
        --benchmark_out=RESULTS.json --benchmark_out_format=json
(any run that holds the scaling/... benchmarks will do). The chart shows ns
per entry against the number of entries, for the map, RapidJSON and
nlohmann/json, with the entries in key order and in reverse order. Medians
are used when the file holds them, otherwise the median of the single runs.
Needs only the Python standard library and gnuplot (Debian: gnuplot-nox).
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


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        points = per_entry_ns(json.load(f))
    if not points:
        sys.stderr.write(f"{argv[1]}: no scaling/... benchmarks in it\n")
        return 1
    if shutil.which("gnuplot") is None:
        sys.stderr.write("gnuplot not found (Debian package gnuplot-nox)\n")
        return 1

    sizes = sorted({entries for _, entries, _ in points})
    columns = [(system, order) for system, _, _ in SYSTEMS for order, _, _ in ORDERS]
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "scaling.dat")
        with open(data, "w", encoding="utf-8") as f:
            for n in sizes:
                cells = [points.get((order, n, system)) for system, order in columns]
                f.write(" ".join([str(n)] + ["?" if v is None else f"{v:.3f}" for v in cells]))
                f.write("\n")
        plots = []
        for i, (system, order) in enumerate(columns):
            label = next(l for s, l, _ in SYSTEMS if s == system)
            color = next(c for s, _, c in SYSTEMS if s == system)
            order_label, dash = next((l, d) for o, l, d in ORDERS if o == order)
            plots.append(f"'{data}' using 1:{i + 2} with linespoints lw 2 pt 7 "
                         f"dt {dash} lc rgb '{color}' title '{label}, {order_label}'")
        script = "\n".join([
            "set terminal pngcairo size 900,560 font 'sans,10'",
            f"set output '{os.path.abspath(argv[2])}'",
            "set datafile missing '?'",
            "set title 'Reading a map text (JSON text for the peers): ns per entry'",
            "set logscale x 10",
            f"set xrange [{sizes[0] / 1.5}:{sizes[-1] * 1.5}]",
            "set yrange [0:*]",
            "set xlabel 'entries'",
            "set ylabel 'ns per entry (median)'",
            "set grid",
            "set key below horizontal maxrows 2",
            "plot " + ", \\\n     ".join(plots),
        ]) + "\n"
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
