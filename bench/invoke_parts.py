#!/usr/bin/env python3
"""What each part of the bridge's page-side work costs the web process.

Opens bench/invoke_pages/parts.html in the program (pavo-desktop-bench) and
runs, in the same engine and alternating, the page's own refused POST, the
same POST with one part of the bridge's work added (a promise per call, the
bridge's callback pair, both, a JSON replacer), and the bridge's invoke.
Prints the CPU time per call of the UI process and of the web process for
each, and each one's difference from the plain POST. Only figures of one
run compare: CPU time per call follows the machine's speed, which drifts.

A benchmark, not a test: it asserts nothing. Needs an X display (run it
under scripts/with-display).
"""

from invoke_bench_support import (CpuMarks, PageServer, Program, argument_parser,
                                  page_renderer)

REPORT_TIMEOUT = 900


def main():
    parser = argument_parser("/tmp/pavo-invoke-parts")
    parser.add_argument("--runs", type=int, default=4, help="program starts")
    parser.add_argument("--rounds", type=int, default=6,
                        help="A B … B A rounds; as many as there are variants")
    parser.add_argument("--calls", type=int, default=1500, help="calls per phase")
    parser.add_argument("--outstanding", type=int, default=100)
    args = parser.parse_args()
    values = {"ROUNDS": args.rounds, "CALLS": args.calls, "OUTSTANDING": args.outstanding}
    marks = CpuMarks()
    server = PageServer(args.port, page_renderer(args.pages, "parts.html", values, lambda: marks))
    server.start()
    names = []
    try:
        for _ in range(args.runs):
            server.reset()
            program = Program(args.program, "invoke-parts", args.artifacts)
            marks.pid = program.pid
            try:
                names = server.report("result", REPORT_TIMEOUT)
            finally:
                program.stop()
    finally:
        server.stop()

    _, base_web = marks.per_call_us("in_flight", "post")
    print(f"CPU per call (µs), {args.outstanding} in flight, {args.runs} starts of "
          f"{args.rounds} rounds")
    print(f"{'':26}{'UI process':>12}{'web process':>13}{'web vs post':>13}")
    for name in names:
        ui, web = marks.per_call_us("in_flight", name)
        print(f"  {name:24}{ui:12.1f}{web:13.1f}{web - base_web:+13.1f}")


if __name__ == "__main__":
    main()
