"""What the Python benchmarks share: their command line, the page server
(tests/support/page_server.py) and program runner of the end-to-end suites,
the pages they serve, and the CPU time per call of the program's processes,
read from /proc (tests/support/process_tree.py) at marks the page sets
around each phase."""

import argparse
import os
import shutil
import subprocess
import sys

TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests")
sys.path[:0] = [os.path.join(TESTS, "support"), os.path.join(TESTS, "e2e")]
from e2e_support import Program  # noqa: E402,F401
from page_server import PageServer, page_file, wait_until  # noqa: E402,F401
from process_tree import cpu_seconds, descendants, web_processes  # noqa: E402,F401

PAGES = os.path.join(os.path.dirname(__file__), "invoke_pages")


def argument_parser(artifacts):
    """The command line every invoke benchmark takes: the program under
    test, the pages it serves, the fixed port the program's start URL names,
    and where the program's logs go."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--pages", default=PAGES)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--artifacts", default=artifacts)
    return parser


def require_perf(tool):
    """Ends `tool` with a message when Debian's linux-perf is missing."""
    if not shutil.which("perf"):
        raise SystemExit(f"{tool}: needs perf (Debian's linux-perf)")


def perf_script(data, fields):
    """The samples in the perf.data file `data`, one line each with `fields`."""
    return subprocess.run(["perf", "script", "-i", data, "-F", fields],
                          check=True, capture_output=True, text=True).stdout


class CpuMarks:
    """CPU time per call of the UI process and the web processes, summed
    over the phases the page marks (GET /mark/<kind>/<label>/<edge>/<calls>)."""

    def __init__(self):
        self.pid = None
        self.started = {}
        self.totals = {}  # (kind, label) -> [ui seconds, web seconds, calls]

    def sample(self):
        return (cpu_seconds(self.pid),
                sum(cpu_seconds(web) for web in web_processes(self.pid)))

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


def page_renderer(pages, page, values, marks):
    """A PageServer render function: `page` at "/", the pages' shared
    own_post.js, and the page's marks, handed to `marks()`, the CpuMarks of
    the side that runs (None: the marks are answered and not read)."""

    def render(path):
        if path == "/":
            return page_file(pages, page, values)
        if path == "/own_post.js":
            return page_file(pages, "own_post.js", values)
        if path.startswith("/mark/"):
            if marks() is not None:
                marks().mark(path)
            return "text/plain", b""
        return None

    return render
