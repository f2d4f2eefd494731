#!/usr/bin/env python3
"""The main window in a Wayland session (scripts/with-wayland), where no
outside tool can read another program's window: the test module loaded
into the real program (pavo-desktop-e2e) reports the window's title and
size, asks it to shrink below its minimum size, and closes it as its close
button does. What the X11 window suite checks and Wayland does not allow
is listed in docs/testing.md.

Every wait is bounded.
"""

import os
import shutil
import signal
import tempfile
import unittest

from e2e_support import Events, PageServer, Program, page_file, parse_suite_arguments, run_suite

ARGS = None


class WaylandWindowTest(unittest.TestCase):
    def test_window_size_minimum_and_close(self):
        self.assertIn("WAYLAND_DISPLAY", os.environ, "run under scripts/with-wayland")
        self.assertNotIn("DISPLAY", os.environ)
        home = tempfile.mkdtemp(prefix="pavo-wayland-window-")
        self.addCleanup(shutil.rmtree, home, True)
        server = PageServer(ARGS.port, lambda path: page_file(
            ARGS.pages, "start.html", {"SCENARIO": "", "BROKEN_URL": ""}) if path == "/" else None)
        server.start()
        self.addCleanup(server.stop)
        events = Events(os.path.join(home, "events.log"))
        program = Program(ARGS.binary, "wayland-window", ARGS.artifacts, home=home,
                          env={"HOME": home, "GTK_MODULES": ARGS.module,
                               "PAVO_E2E_EVENTS": events.path})
        self.addCleanup(program.stop)

        server.report("loaded")
        os.kill(program.pid, signal.SIGUSR2)
        self.assertEqual(events.wait("window "), "Pavo|1280x832")
        self.assertEqual(events.wait("window-shrunk"), "720x560")
        self.assertTrue(program.running())

        os.kill(program.pid, signal.SIGUSR1)
        self.assertEqual(program.wait_for_exit(), 0, program.output())
        self.assertIn("window-destroyed", events.lines())
        # The profile is kept as under X11.
        self.assertTrue(os.path.isdir(os.path.join(home, "data", "app.pavo.desktop")))


def main():
    global ARGS
    ARGS, rest = parse_suite_arguments(module="the test module the program loads")
    run_suite(rest)


if __name__ == "__main__":
    main()
