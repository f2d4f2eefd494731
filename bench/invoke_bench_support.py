"""What the invoke benchmarks share: their command line, the page server and
program runner of the end-to-end suites, the pages they serve, and the CPU
time per call of the program's processes, read from /proc at marks the page
sets around each phase."""

import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from e2e_support import PageServer, Program, page_file, wait_until  # noqa: E402,F401

PAGES = os.path.join(os.path.dirname(__file__), "invoke_pages")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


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
