#!/usr/bin/env python3
"""The program's invoke path against the bare engine's, side by side.

Serves one benchmark page and opens it, in turn, in the program (a copy of
pavo-desktop whose start URL is this page) and in a plain WebKitGTK view
whose own "ipc" scheme answers the same POSTs with the same bytes. The page
measures refused invocations, with 100 in flight and one at a time, where
one call's time goes, and the page script's own time per call with the
engine left out (fetch answered at once in the page). A third side is the
bare view reading each request as any handler of the endpoint must
(method, URL, headers, body) before it answers: the engine's cost of
handing a request over, which the blind bare view never pays. Each side
runs several times, in turn; the medians and the program's ratios to both
bare views are printed. So is the CPU time each call costs the program's
own process (the UI process, where the scheme handler runs) and the
engine's web process, read from /proc at marks the page sets around each
phase: a figure that does not depend on how busy the machine is.

A benchmark, not a test: it asserts nothing. Needs an X display
(`make bench` provides one).
"""

import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from e2e_support import PageServer, Program, Windows, page_file  # noqa: E402

REPORT_TIMEOUT = 300
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system CPU time of one process, or 0 once it has gone."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return 0.0
    # utime and stime are the 14th and 15th fields; the text after the
    # name starts at the 3rd.
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def engine_processes(pid):
    """The web processes a program started: its descendants named so."""
    parents, names = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="ascii") as stat:
                text = stat.read()
        except (FileNotFoundError, ProcessLookupError):
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        parents[int(entry)] = int(text.rsplit(")", 1)[1].split()[1])
        names[int(entry)] = name
    found = []
    for child, parent in parents.items():
        ancestor = parent
        while ancestor > 1 and ancestor != pid:
            ancestor = parents.get(ancestor, 0)
        if ancestor == pid and names[child].startswith("WebKitWebProces"):
            found.append(child)
    return found


class CpuMarks:
    """CPU time per call of the UI process and the web processes, summed
    over the phases the page marks (GET /mark/<kind>/<label>/<edge>/<calls>)."""

    def __init__(self):
        self.pid = None
        self.started = {}
        self.totals = {}  # (kind, label) -> [ui seconds, web seconds, calls]

    def sample(self):
        return (cpu_seconds(self.pid),
                sum(cpu_seconds(web) for web in engine_processes(self.pid)))

    def mark(self, path):
        kind, label, edge, calls = path.split("/")[2:6]
        if edge == "start":
            self.started[(kind, label)] = self.sample()
            return
        ui, web = self.sample()
        ui0, web0 = self.started.pop((kind, label))
        total = self.totals.setdefault((kind, label), [0.0, 0.0, 0])
        total[0] += ui - ui0
        total[1] += web - web0
        total[2] += int(calls)

    def per_call_us(self, kind, label):
        ui, web, calls = self.totals.get((kind, label), (0.0, 0.0, 0))
        return (1e6 * ui / calls, 1e6 * web / calls) if calls else (float("nan"),) * 2


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--pages", default=os.path.join(os.path.dirname(__file__), "invoke_pages"))
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--in-flight", type=int, default=3000)
    parser.add_argument("--outstanding", type=int, default=100)
    parser.add_argument("--one-at-a-time", type=int, default=1000)
    parser.add_argument("--artifacts", default="/tmp/pavo-invoke-bench")
    args = parser.parse_args()
    values = {"RUNS": 1, "IN_FLIGHT": args.in_flight, "OUTSTANDING": args.outstanding,
              "ONE_AT_A_TIME": args.one_at_a_time}
    # The page's marks go to the side that is running.
    running = {"marks": None}

    def render(path):
        if path in ("/", "/own_post.js"):
            return page_file(args.pages, "index.html" if path == "/" else "own_post.js", values)
        if path.startswith("/mark/"):
            running["marks"].mark(path)
            return "text/plain", b""
        return None

    server = PageServer(args.port, render)
    server.start()
    page = f"http://127.0.0.1:{args.port}/"
    sides = {"program": [args.program], "bare": [args.bare, page],
             "bare-reading": [args.bare, "--read-request", page]}
    rounds = {side: [] for side in sides}
    cpu = {side: CpuMarks() for side in sides}
    try:
        for run in range(args.runs):
            order = list(sides)[run % len(sides):] + list(sides)[:run % len(sides)]
            for side in order:
                server.reset()
                command = sides[side]
                program = Program(command[0], f"invoke-bench-{side}", args.artifacts,
                                  arguments=command[1:])
                # Each side's marks add up over its runs.
                cpu[side].pid = program.pid
                running["marks"] = cpu[side]
                try:
                    result = server.report("result", REPORT_TIMEOUT)
                finally:
                    program.stop()
                if result["mode"] != side.split("-")[0]:
                    raise SystemExit(f"the {side} run measured the {result['mode']} path")
                rounds[side].extend(result["rounds"])
    finally:
        server.stop()

    def median(side, key, step=None):
        values = [r[key][step] if step else r[key] for r in rounds[side]]
        return statistics.median(values)

    print(f"invoke round trips, medians of {args.runs} runs each")
    print(f"{'':28}{'program':>12}{'bare':>12}{'ratio':>8}{'reading':>12}{'ratio':>8}")
    for key, label in (("in_flight", f"{args.outstanding} in flight (/s)"),
                       ("one_at_a_time", "one at a time (/s)")):
        ours, bare, reading = (median(side, key) for side in ("program", "bare", "bare-reading"))
        print(f"{label:28}{ours:12.0f}{bare:12.0f}{ours / bare:8.3f}"
              f"{reading:12.0f}{ours / reading:8.3f}")
    print("the bare page's POSTs answered by the program, against the bare view:")
    for key, label in (("in_flight", f"{args.outstanding} in flight (/s)"),
                       ("one_at_a_time", "one at a time (/s)")):
        ours, bare = median("program", "bare_post_" + key), median("bare", key)
        print(f"  {label:26}{ours:12.0f}{bare:12.0f}{ours / bare:8.3f}")
    print("one call's steps (µs, medians of the runs' means)")
    for step in ("before_request", "round_trip", "answer"):
        ours, bare = median("program", "steps_us", step), median("bare", "steps_us", step)
        print(f"  {step:26}{ours:12.1f}{bare:12.1f}")
    ours, bare = median("program", "script_only_us"), median("bare", "script_only_us")
    print(f"  {'page script alone':26}{ours:12.1f}{bare:12.1f}")
    print("CPU per call (µs, over all runs): UI process / web process")
    print(f"{'':28}{'program':>16}{'its POSTs':>16}{'bare':>16}{'reading':>16}")
    for kind, label in (("in_flight", f"{args.outstanding} in flight"),
                        ("one_at_a_time", "one at a time")):
        cells = (cpu["program"].per_call_us(kind, "invoke"), cpu["program"].per_call_us(kind, "post"),
                 cpu["bare"].per_call_us(kind, "post"),
                 cpu["bare-reading"].per_call_us(kind, "post"))
        print(f"  {label:26}" + "".join(f"{ui:8.0f} /{web:6.0f}" for ui, web in cells))
    for side in sides:
        print(f"{side} runs: " + ", ".join(
            f"{r['in_flight']:.0f}/{r['one_at_a_time']:.0f}" for r in rounds[side]))


if __name__ == "__main__":
    main()
