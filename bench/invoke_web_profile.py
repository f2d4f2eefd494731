#!/usr/bin/env python3
"""Where the web process's main thread spends each call: the page's own
POST against the bridge's invoke and the parts in between.

With 100 invocations in flight the engine's web process main thread is
busy all the time, so its time per call sets the rate. This opens
bench/invoke_pages/parts.html in the program (pavo-desktop-bench), which
runs the page's own refused POST, that POST with parts of the bridge's
page-side work added, and `invoke`, alternating (A B … B A) in one engine.
`perf` samples the web process for the whole run; each sample goes to
the phase the page had marked when it was taken. Printed: the main
thread's time per call of each variant, split by where it was spent (the
engine's fetch and IPC code, its JavaScript runtime, compiled page script,
the kernel, the rest); each busy thread's time per call (the garbage
collector's helpers, the IPC receive queue); and the runtime's functions
that `invoke` spends more in than the page's own POST.

A profile, not a test: it asserts nothing. Needs `perf` and an X display
(run it under scripts/with-display).
"""

import bisect
import collections
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time

from invoke_bench_support import (PageServer, Program, argument_parser, page_renderer,
                                  perf_script, require_perf, wait_until, web_processes)

REPORT_TIMEOUT = 900
FREQUENCY = 2000

# Where a sample's leaf is, by the object that holds it.
PLACES = (
    ("fetch+IPC", "the engine's fetch, DOM bindings and IPC (libwebkit2gtk)", ("libwebkit2gtk",)),
    ("JS runtime", "its JavaScript runtime: allocation, strings, promise jobs, GC",
     ("libjavascriptcoregtk",)),
    ("JIT code", "compiled page script", ("[JIT]", "perf-", "[unknown]")),
    ("kernel", "the kernel: socket writes, wake-ups", ("[kernel",)),
    ("rest", "the C library, GLib and the rest", ("",)),
)


def place_of(dso):
    return next(short for short, _, markers in PLACES if any(m in dso for m in markers))


class PhaseClock:
    """The monotonic time of each mark the page sets
    (GET /mark/<kind>/<label>/<edge>/<calls>), and the calls of each label."""

    def __init__(self):
        self.lock = threading.Lock()
        self.phases = []  # (start, end, label), in the order the page ran them
        self.starts = []  # each phase's start, for bisect
        self.calls = collections.Counter()
        self.open = {}

    def mark(self, path):
        now = time.clock_gettime(time.CLOCK_MONOTONIC)
        _, label, edge, calls = path.split("/")[2:6]
        with self.lock:
            if edge == "start":
                self.open[label] = now
                return
            start = self.open.pop(label)
            self.phases.append((start, now, label))
            self.starts.append(start)
            self.calls[label] += int(calls)

    def label_at(self, moment):
        index = bisect.bisect_right(self.starts, moment) - 1
        if index >= 0 and moment <= self.phases[index][1]:
            return self.phases[index][2]
        return None


def process_samples(script_text):
    """(thread name, tid, time, dso, symbol) of each sample."""
    samples = []
    # "<comm> <tid> <time>: <ip> <symbol> (<dso>)"; a thread's name may
    # contain spaces.
    pattern = re.compile(r"^\s*(.*?)\s+(\d+)\s+([\d.]+):\s+\S+\s+(.*?)\s+\((.*)\)\s*$")
    for line in script_text.splitlines():
        found = pattern.match(line)
        if found:
            symbol = re.sub(r"\+0x[0-9a-f]+$", "", found.group(4))
            samples.append((found.group(1), int(found.group(2)), float(found.group(3)),
                            found.group(5), symbol))
    return samples


def main():
    parser = argument_parser("/tmp/pavo-invoke-web-profile")
    parser.add_argument("--rounds", type=int, default=6,
                        help="A B … B A rounds; as many as there are variants")
    parser.add_argument("--calls", type=int, default=3000, help="calls per phase")
    parser.add_argument("--functions", type=int, default=15,
                        help="how many of the runtime's functions to list")
    args = parser.parse_args()
    require_perf("invoke_web_profile")

    values = {"ROUNDS": args.rounds, "CALLS": args.calls, "OUTSTANDING": 100}
    clock = PhaseClock()
    server = PageServer(args.port, page_renderer(args.pages, "parts.html", values, lambda: clock))
    server.start()
    work = tempfile.mkdtemp(prefix="pavo-invoke-web-profile-")
    data = os.path.join(work, "perf.data")
    program = Program(args.program, "invoke-web-profile", args.artifacts)
    try:
        web = wait_until(lambda: next(iter(web_processes(program.pid)), None), 30,
                         "the program's web process")
        # Once the page is in, the process has its threads; perf follows
        # only the threads there are when it starts. The engine's warm-up
        # phases are still to come.
        wait_until(lambda: True if server.requested("/own_post.js") else None, 30,
                   "the page to load")
        perf = subprocess.Popen(["perf", "record", "-q", "-e", "cpu-clock", "-F", str(FREQUENCY),
                                 "-k", "CLOCK_MONOTONIC", "-p", str(web), "-o", data],
                                stdout=subprocess.DEVNULL)
        try:
            names = server.report("result", REPORT_TIMEOUT)
        finally:
            perf.send_signal(signal.SIGINT)
            perf.wait(timeout=60)
        script = perf_script(data, "comm,tid,time,ip,sym,dso")
    finally:
        program.stop()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)

    by_place = collections.defaultdict(collections.Counter)
    by_function = collections.defaultdict(collections.Counter)
    by_thread = collections.defaultdict(collections.Counter)
    for thread, tid, moment, dso, symbol in process_samples(script):
        label = clock.label_at(moment)
        if label is None:
            continue
        by_thread[label]["main thread" if tid == web else thread] += 1
        if tid != web:
            continue
        by_place[label][place_of(dso)] += 1
        if "libjavascriptcoregtk" in dso and not symbol.startswith(("[unknown]", "0x")):
            by_function[label][symbol] += 1

    def per_call(label, count):
        return 1e6 * count / FREQUENCY / clock.calls[label]

    places = [short for short, _, _ in PLACES]
    print(f"web process main thread, µs per call, 100 in flight, {args.rounds} rounds "
          f"of {args.calls} calls per phase")
    print(f"  {'':24}{'total':>8}" + "".join(f"{short:>12}" for short in places))
    for name in names:
        total = per_call(name, sum(by_place[name].values()))
        cells = "".join(f"{per_call(name, by_place[name][place]):12.1f}" for place in places)
        print(f"  {name:24}{total:8.1f}{cells}")
    for short, long, _ in PLACES:
        print(f"    {short}: {long}")

    threads = collections.Counter()
    for name in names:
        threads.update(by_thread[name])
    shown = [thread for thread, _ in threads.most_common(5)]
    print("the web process's threads, µs per call")
    print(f"  {'':24}" + "".join(f"{thread[:15]:>16}" for thread in shown))
    for name in names:
        print(f"  {name:24}" + "".join(f"{per_call(name, by_thread[name][t]):16.1f}"
                                       for t in shown))

    first, last = names[0], names[-1]
    print(f"the runtime's functions, µs per call, {last} against {first}:")
    functions = set(by_function[first]) | set(by_function[last])
    gaps = sorted(((per_call(last, by_function[last][f]) - per_call(first, by_function[first][f]),
                    f) for f in functions), reverse=True)
    for gap, function in gaps[:args.functions]:
        print(f"  {gap:+6.2f}  {function[:120]}")


if __name__ == "__main__":
    main()
