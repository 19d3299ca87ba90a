#!/usr/bin/env python3
"""rivo-utils decode --lines on a log excerpt, against jq on the same data.

    bench/log_lines.py RIVO_UTILS [-m MEGABYTES] [-r RUNS] [-d DIR]

Writes a logcat-like excerpt of about MEGABYTES (default 100) into DIR (default
a temporary folder): noise lines, and lines "... I CamSvc: params: <map text>"
whose maps hold every type and a map array of streams. Then runs, RUNS times
each (default 3) and interleaved, so that the machine's drift falls on all of
them alike:

  tree       rivo-utils decode --lines --after 'params: ' -f EXCERPT
  json       rivo-utils decode --lines --json --after 'params: ' -f EXCERPT
  check      rivo-utils check --lines --after 'params: ' -f EXCERPT
  jq         jq -c . JSONL          (JSONL: what the json run writes)
  jq-select  jq -c .map.fps JSONL

each with its output to /dev/null, and prints for each the median wall time,
its throughput in MB of the excerpt per second, and the largest peak resident
set size of its runs (GNU time's %M). The excerpt and the JSON lines
are the same data in two forms, so jq's figures are those of reading and
writing the same maps as JSON. Needs jq and GNU time (Debian packages jq,
time) and the Python standard library; asserts nothing.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

PARAMS = "params: "


def map_text(rng, i):
    streams = "\\".join(
        "id=%d@1986621044;size=%dx%d@1987277938;fmt=[%d,%d,%d]@1634299508;"
        "ts=%d@1986817639" % (s, rng.choice((640, 1280, 1920)), rng.choice((480, 720, 1080)),
                               s, 35, 256, 1700000000000 + i * 33 + s)
        for s in range(rng.randint(1, 4)))
    return ("camera=cam%d@1987277938;fps=%d@1986621044;gain=%g@1986423924;hdr=%s@1986161774;"
            "tags=[front,rear,tele]@1634956402;ids=[%d,-1,18446744073709551615]@1635085422;"
            "frame=%d@1986817639;streams=[%s]@1634689642;note=session %d ok@1987277938"
            % (i % 4, rng.choice((24, 30, 60)), rng.random() * 8, rng.choice(("true", "false")),
               i, i * 3, streams, i))


def write_excerpt(path, megabytes):
    rng = random.Random(20)
    target = megabytes * 1000 * 1000
    written = 0
    maps = 0
    lines = 0
    with open(path, "w") as out:
        while written < target:
            stamp = "03-12 10:%02d:%02d.%03d  1234  %4d" % (
                lines // 60000 % 60, lines // 1000 % 60, lines % 1000, 1250 + lines % 7)
            if lines % 3 == 0:
                line = "%s I CamSvc: %s%s\n" % (stamp, PARAMS, map_text(rng, lines))
                maps += 1
            else:
                line = "%s D CamSvc: frame %d queued, %d buffers free\n" % (stamp, lines,
                                                                         lines % 9)
            out.write(line)
            written += len(line)
            lines += 1
    return written, lines, maps


def run_once(argv):
    """Wall seconds and peak RSS in KiB of one run, through GNU time: a child
    forked from Python would count Python's own pages in its peak."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        with open(os.devnull, "wb") as null:
            code = subprocess.call(["/usr/bin/time", "-o", report.name, "-f", "%x %M"] + argv,
                                   stdout=null, stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        status, peak = report.read().split()[-2:]
    if code not in (0, 1) or int(status) not in (0, 1):
        sys.exit("log_lines: %s exited with %s" % (" ".join(argv), status))
    return seconds, int(peak)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tool")
    parser.add_argument("-m", "--megabytes", type=int, default=100)
    parser.add_argument("-r", "--runs", type=int, default=3)
    parser.add_argument("-d", "--dir")
    args = parser.parse_args()
    folder = args.dir or tempfile.mkdtemp(prefix="rivo-log-lines-")
    os.makedirs(folder, exist_ok=True)
    excerpt = os.path.join(folder, "excerpt.log")
    jsonl = os.path.join(folder, "excerpt.jsonl")
    size, lines, maps = write_excerpt(excerpt, args.megabytes)
    with open(jsonl, "wb") as out:
        subprocess.run([args.tool, "decode", "--lines", "--json", "--after", PARAMS, "-f",
                        excerpt], stdout=out, check=True)
    print("excerpt: %.1f MB, %d lines, %d maps; JSON lines: %.1f MB (%s)"
          % (size / 1e6, lines, maps, os.path.getsize(jsonl) / 1e6, folder))

    commands = [
        ("tree", [args.tool, "decode", "--lines", "--after", PARAMS, "-f", excerpt]),
        ("json", [args.tool, "decode", "--lines", "--json", "--after", PARAMS, "-f", excerpt]),
        ("check", [args.tool, "check", "--lines", "--after", PARAMS, "-f", excerpt]),
        ("jq", ["jq", "-c", ".", jsonl]),
        ("jq-select", ["jq", "-c", ".map.fps", jsonl]),
    ]
    times = {name: [] for name, _ in commands}
    rss = {name: 0 for name, _ in commands}
    for _ in range(args.runs):
        for name, argv in commands:
            seconds, peak = run_once(argv)
            times[name].append(seconds)
            rss[name] = max(rss[name], peak)
    print("%-10s %10s %10s %14s" % ("run", "median s", "MB/s", "peak RSS MiB"))
    for name, _ in commands:
        median = statistics.median(times[name])
        print("%-10s %10.2f %10.1f %14.1f" % (name, median, size / 1e6 / median,
                                             rss[name] / 1024))


if __name__ == "__main__":
    main()
