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
phase: a figure that depends far less than rates on how busy the machine
is. Also printed: the program's invocations against its page's own POSTs,
both measured in each start: the bridge's page-side share, which the
spread between one start of the engine and the next does not reach.

A benchmark, not a test: it asserts nothing. Needs an X display
(`make bench` provides one).
"""

import statistics

from invoke_bench_support import (CpuMarks, PageServer, Program, argument_parser,
                                  page_renderer)

REPORT_TIMEOUT = 300


def main():
    parser = argument_parser("/tmp/pavo-invoke-bench")
    parser.add_argument("--bare", required=True)
    parser.add_argument("--runs", type=int, default=5)
    # Phases of over a second each: halves of 1500 calls, a third of a
    # second, left the program's in-flight figure a fifth apart between runs.
    parser.add_argument("--in-flight", type=int, default=12000)
    parser.add_argument("--outstanding", type=int, default=100)
    parser.add_argument("--one-at-a-time", type=int, default=1000)
    args = parser.parse_args()
    values = {"RUNS": 1, "IN_FLIGHT": args.in_flight, "OUTSTANDING": args.outstanding,
              "ONE_AT_A_TIME": args.one_at_a_time, "FIRST": "invoke"}
    # The page's marks go to the side that is running.
    running = {"marks": None}
    server = PageServer(args.port,
                        page_renderer(args.pages, "index.html", values, lambda: running["marks"]))
    server.start()
    page = f"http://127.0.0.1:{args.port}/"
    sides = {"program": [args.program], "bare": [args.bare, page],
             "bare-reading": [args.bare, "--read-request", page]}
    rounds = {side: [] for side in sides}
    cpu = {side: CpuMarks() for side in sides}
    try:
        for run in range(args.runs):
            order = list(sides)[run % len(sides):] + list(sides)[:run % len(sides)]
            # The page is rendered at each start: which of the program's two
            # kinds of call goes first alternates between its starts.
            values["FIRST"] = "invoke" if run % 2 == 0 else "post"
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
    # Both from one start: free of how much one start of the engine differs
    # from the next.
    print("invoke against the page's own POSTs in the same start of the program "
          "(median of the runs' ratios):")
    for key, label in (("in_flight", f"{args.outstanding} in flight"),
                       ("one_at_a_time", "one at a time")):
        ratio = statistics.median(r[key] / r["bare_post_" + key] for r in rounds["program"])
        print(f"  {label:26}{ratio:8.3f}")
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
