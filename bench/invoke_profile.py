#!/usr/bin/env python3
"""Where the UI thread's time goes while the program answers invocations.

Opens the invoke benchmark page in the program (pavo-desktop-bench) with
100 invocations in flight, waits for the engine to warm up, samples the
program's UI thread with `perf record --call-graph dwarf`, and sorts the
samples: outside the scheme handler (the engine's IPC, its main loop,
GTK), the engine handing the request over, our decoding, authorization and
answer, and the engine finishing the response. Figures are shares of the
UI thread's samples.

A profile, not a test: it asserts nothing. Needs `perf` and an X display
(run it under scripts/with-display).
"""

import collections
import os
import re
import shutil
import subprocess
import tempfile
import time

from invoke_bench_support import (PageServer, Program, argument_parser, page_renderer,
                                  perf_script, require_perf)

# The first matching rule names a sample; frames are matched from the leaf up.
CATEGORIES = (
    ("engine: request headers to SoupMessageHeaders",
     ("webkit_uri_scheme_request_get_http_headers",)),
    ("engine: request body stream",
     ("webkit_uri_scheme_request_get_http_body", "g_input_stream_read")),
    ("engine: method and URI getters", ("webkit_uri_scheme_request_get_",)),
    ("engine: finishing the response", ("webkit_uri_scheme_request_finish",)),
    ("response objects", ("ToSchemeResponse",)),
    ("ours: copying the request headers", ("soup_message_headers_foreach",)),
    ("ours: URL parsing", ("Url::Parse",)),
    ("ours: JSON read of the body", ("ParseJsonText",)),
    ("ours: JSON text of the answer", ("JsonTextOf",)),
    ("ours: the rest", ("",)),
)


def ui_thread_stacks(script_text, pid):
    """Each sample of the thread `pid` as its frames, leaf first."""
    stacks, current = [], None
    for line in script_text.splitlines():
        if line and not line.startswith(("\t", " ")):
            if current is not None:
                stacks.append(current)
            # "<comm> <tid>"; a thread's name may contain spaces.
            current = [] if line.split()[-1] == str(pid) else None
        elif current is not None and line.strip():
            frame = line.strip().split(" ", 1)[-1]
            current.append(re.sub(r"\+0x[0-9a-f]+", "", frame))
    if current is not None:
        stacks.append(current)
    return stacks


def category_of(stack):
    if not any("OnSchemeRequest" in frame for frame in stack):
        return "outside the scheme handler"
    for name, markers in CATEGORIES:
        if any(marker in frame for frame in stack for marker in markers):
            return name
    return "ours: the rest"


def main():
    parser = argument_parser("/tmp/pavo-invoke-profile")
    parser.add_argument("--warm-up", type=float, default=8.0, help="seconds before sampling")
    parser.add_argument("--seconds", type=float, default=10.0, help="seconds sampled")
    parser.add_argument("--rest-frames", type=int, default=12,
                        help="how many of the rest's frames to list")
    args = parser.parse_args()
    require_perf("invoke_profile")

    # Enough calls in flight that sampling ends well before the page does.
    values = {"RUNS": 1, "IN_FLIGHT": 1_000_000, "OUTSTANDING": 100, "ONE_AT_A_TIME": 1000,
              "FIRST": "invoke"}
    # The page marks its phases; this profile reads perf, not the marks.
    server = PageServer(args.port, page_renderer(args.pages, "index.html", values, lambda: None))
    server.start()
    work = tempfile.mkdtemp(prefix="pavo-invoke-profile-")
    program = Program(args.program, "invoke-profile", args.artifacts)
    try:
        time.sleep(args.warm_up)
        if not program.running():
            raise SystemExit("invoke_profile: the program ended:\n" + program.output())
        data = os.path.join(work, "perf.data")
        subprocess.run(["perf", "record", "-q", "-F", "2000", "--call-graph", "dwarf,16384",
                        "-t", str(program.pid), "-o", data, "--", "sleep", str(args.seconds)],
                       check=True, stdout=subprocess.DEVNULL)
        script = perf_script(data, "comm,tid,ip,sym,dso")
    finally:
        program.stop()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)

    stacks = ui_thread_stacks(script, program.pid)
    if not stacks:
        raise SystemExit("invoke_profile: no samples of the UI thread")
    counts = collections.Counter(category_of(stack) for stack in stacks)
    print(f"UI thread, {len(stacks)} samples at 2 kHz, 100 invocations in flight")
    for name, count in counts.most_common():
        print(f"  {100 * count / len(stacks):5.1f} %  {name}")
    # What "the rest" is made of: the frame nearest the leaf that is ours,
    # or the leaf when none is.
    rest = collections.Counter()
    for stack in stacks:
        if category_of(stack) == "ours: the rest":
            rest[next((f for f in stack if "pavo::" in f), stack[0] if stack else "?")] += 1
    print("ours: the rest, by the nearest frame of ours:")
    for frame, count in rest.most_common(args.rest_frames):
        print(f"  {100 * count / len(stacks):5.1f} %  {frame[:140]}")


if __name__ == "__main__":
    main()
