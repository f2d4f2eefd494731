"""What the end-to-end suites share: the local page server that stands in
for the hosted application (tests/support/page_server.py, shared with the
benchmarks), the X helpers that find and close the program's window,
starting and stopping the program over a fresh home folder, and the command
line every suite takes.

Every wait is bounded.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from page_server import (REPORT_TIMEOUT, PageServer, page_file, serve,  # noqa: F401
                         wait_until)

START_TIMEOUT = 30
EXIT_TIMEOUT = 30


class Events:
    """The lines the test GTK module (page_hook_module.cpp) writes."""

    def __init__(self, path):
        self.path = path

    def lines(self):
        try:
            with open(self.path, encoding="utf-8") as events:
                return events.read().splitlines()
        except FileNotFoundError:
            return []

    def wait(self, prefix, timeout=REPORT_TIMEOUT):
        def found():
            for line in self.lines():
                if line.startswith(prefix):
                    return line[len(prefix):].strip()
            return None

        return wait_until(found, timeout, f"the event '{prefix}'")


class Windows:
    """The program's windows, through the suite's X helper tool."""

    def __init__(self, tool):
        self.tool = tool

    def run(self, *args):
        return subprocess.run([self.tool, *args], capture_output=True, text=True, timeout=60)

    def wait(self, title="Pavo"):
        found = self.run("wait", title, str(START_TIMEOUT * 1000))
        if found.returncode != 0:
            raise AssertionError(f"no window titled {title} appeared")
        return found.stdout.strip()

    def exists(self, title="Pavo"):
        return self.run("wait", title, "1000").returncode == 0

    def close(self, title="Pavo"):
        self.run("close", title)


def xdotool(*args, capture=False):
    done = subprocess.run(["xdotool", *args], check=not capture, timeout=30,
                          capture_output=capture, text=True)
    return done.stdout if capture else None


def visible_windows_of(pid):
    """The visible top-level windows a process has mapped."""
    return xdotool("search", "--onlyvisible", "--pid", str(pid), capture=True).split()


def wait_for_exit(app, timeout=EXIT_TIMEOUT):
    try:
        return app.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return "still running"


class Program:
    """One run of a program over a fresh home folder, its output in
    `<artifacts>/<name>.log`."""

    def __init__(self, binary, name, artifacts, env=None, home=None, arguments=()):
        self.owns_home = home is None
        self.home = home or tempfile.mkdtemp(prefix=f"pavo-{name}-")
        os.makedirs(artifacts, exist_ok=True)
        self.log_path = os.path.join(artifacts, f"{name}.log")
        environment = dict(os.environ)
        environment.update(self.home_environment(self.home))
        environment.update(env or {})
        self.log = open(self.log_path, "w")
        self.app = subprocess.Popen([binary, *arguments], env=environment, stdout=self.log,
                                    stderr=subprocess.STDOUT)

    @staticmethod
    def home_environment(home):
        return {
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "no_proxy": "127.0.0.1,localhost",
        }

    @property
    def pid(self):
        return self.app.pid

    def running(self):
        return self.app.poll() is None

    def output(self):
        self.log.flush()
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def wait_for_exit(self, timeout=EXIT_TIMEOUT):
        return wait_for_exit(self.app, timeout)

    def stop(self):
        """Ends the program if it still runs and removes its home folder."""
        if self.app.poll() is None:
            self.app.kill()
            self.app.wait()
        self.log.close()
        if self.owns_home:
            shutil.rmtree(self.home, ignore_errors=True)


def parse_suite_arguments(**extra):
    """The arguments every suite takes (the program, the window tool, the
    pages, the server's port, the artifacts folder), and the suite's own:
    each keyword names one more required option (module="..." is --module)
    with its help text. Returns the parsed values and what is left for
    unittest; the artifacts folder exists afterwards."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True, help="the program under test")
    for name, help_text in extra.items():
        parser.add_argument("--" + name.replace("_", "-"), required=True, help=help_text)
    parser.add_argument("--window-tool", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--artifacts", required=True)
    args, rest = parser.parse_known_args()
    os.makedirs(args.artifacts, exist_ok=True)
    return args, rest


def run_suite(rest):
    """Runs the calling suite's tests with the arguments left for unittest."""
    unittest.main(module="__main__", argv=[sys.argv[0], *rest], verbosity=2)
