#!/usr/bin/env python3
"""The web processes' sandbox, seen from outside the real program
(pavo-desktop-e2e): a web process runs under a seccomp filter (mode 2), in
a mount namespace of its own, and the user's home folder is not in its
view of the file system. On a machine whose sandbox tool fails (simulated
by mounting a failing tool over /usr/bin/bwrap in a mount namespace of the
test's own) the program starts no web process, says why in a dialog and on
standard error, and ends through its fatal path rather than the engine's.

Needs root for that mount namespace (CI runs as root) and an X display.
Every wait is bounded.
"""

import os
import shutil
import signal
import tempfile
import unittest

from e2e_support import PageServer, Program, Windows, page_file, parse_suite_arguments, run_suite
from process_tree import web_processes

ARGS = None
FAILURE_TITLE = "Pavo cannot start"
TOOL_COMPLAINT = "bwrap: setting up uid map: Permission denied"


def status_field(pid, name):
    with open(f"/proc/{pid}/status", encoding="utf-8") as status:
        for line in status:
            if line.startswith(name + ":"):
                return line.split(":", 1)[1].strip()
    return None


class SandboxTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = PageServer(ARGS.port, lambda path: page_file(
            ARGS.pages, "start.html", {"SCENARIO": "", "BROKEN_URL": ""}) if path == "/" else None)
        cls.server.start()
        cls.windows = Windows(ARGS.window_tool)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="pavo-sandbox-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.server.reset()

    def start(self, name, binary, arguments=()):
        program = Program(binary, name, ARGS.artifacts, env={"HOME": self.home}, home=self.home,
                          arguments=arguments)
        self.addCleanup(program.stop)
        return program

    def test_web_process_is_confined(self):
        private = os.path.join(self.home, "private.txt")
        with open(private, "w", encoding="utf-8") as secret:
            secret.write("the user's own\n")
        program = self.start("sandbox-confined", ARGS.binary)

        def alive():
            if not program.running():
                raise AssertionError(f"the program ended:\n{program.output()}")

        self.server.report("loaded", alive=alive)
        pages = web_processes(program.pid)
        self.assertTrue(pages, "no web process found")
        own_mounts = os.readlink(f"/proc/{program.pid}/ns/mnt")
        for pid in pages:
            with self.subTest(pid=pid):
                self.assertEqual(status_field(pid, "Seccomp"), "2")
                self.assertNotEqual(os.readlink(f"/proc/{pid}/ns/mnt"), own_mounts)
                self.assertTrue(os.path.exists(private))
                # The profile's folders beneath the home folder are shown to
                # the web process; nothing else of it is.
                self.assertFalse(os.path.exists(f"/proc/{pid}/root{private}"))
        self.windows.close()
        self.assertEqual(program.wait_for_exit(), 0, program.output())

    def test_failing_sandbox_tool_ends_the_program_with_its_cause(self):
        self.assertEqual(os.geteuid(), 0, "this test mounts over /usr/bin/bwrap: run it as root")
        tool = os.path.join(self.home, "bwrap")
        with open(tool, "w", encoding="utf-8") as script:
            script.write(f"#!/bin/sh\necho '{TOOL_COMPLAINT}' >&2\nexit 1\n")
        os.chmod(tool, 0o755)
        # The failing tool stands where the engine and the program look, in
        # a mount namespace that only this run sees.
        program = self.start("sandbox-failing-tool", "unshare", [
            "--mount", "--propagation", "private", "sh", "-c",
            'mount --bind "$0" /usr/bin/bwrap && exec "$1"', tool, ARGS.binary])
        self.windows.wait(FAILURE_TITLE)
        self.assertEqual(web_processes(program.pid), [])
        self.assertTrue(program.running())
        self.windows.close(FAILURE_TITLE)
        self.assertEqual(program.wait_for_exit(), -signal.SIGABRT, program.output())
        output = program.output()
        self.assertIn("Failed to setup app: the web page sandbox cannot be set up: "
                      f"/usr/bin/bwrap failed: {TOOL_COMPLAINT}", output)
        self.assertFalse(self.server.requested("/"), "a page was loaded without the sandbox")
        self.assertFalse(self.windows.exists())


def main():
    global ARGS
    ARGS, rest = parse_suite_arguments()
    run_suite(rest)


if __name__ == "__main__":
    main()
