#!/usr/bin/env python3
"""Grants end to end, against the real program on the real engine.

Two programs open this suite's page server as their hosted application:
one with test grants compiled in (pavo-desktop-grants-e2e: listening and a
few family commands for this server's pages), one with the product's
permission set, which grants nothing (pavo-desktop-e2e).

With grants, the page runs family commands against its real window and
listens for window events with several targets; the suite resizes the
window from outside and asks it to close like a window manager, and reads
what the page received. With the product's set, a preloaded probe records
every script the program asks the web view to evaluate: resizing, focusing
and closing must evaluate none, and the close must go through.

Every wait is bounded. Needs an X display (CTest runs under one).
"""

import os
import shutil
import tempfile
import time
import unittest

from e2e_support import (PageServer, Program, Windows, page_file, parse_suite_arguments, run_suite,
                        wait_for_exit, xdotool)
from recovery_e2e import kill_web_process

ARGS = None
WINDOWS = None

# Window events reach the page within milliseconds; this leaves ample room.
EVENT_SETTLE = 1.5


def window_exists():
    return WINDOWS.exists()


class Run:
    """One program run over a fresh home folder."""

    def __init__(self, binary, name):
        self.home = tempfile.mkdtemp(prefix=f"pavo-grants-e2e-{name}-")
        self.events_path = os.path.join(self.home, "events.log")
        self.program = Program(binary, f"grants-{name}", ARGS.artifacts, home=self.home, env={
            "HOME": self.home,
            "LD_PRELOAD": ARGS.probe,
            "PAVO_GRANTS_E2E_EVENTS": self.events_path,
        })
        self.app = self.program.app

    def evaluations(self):
        try:
            with open(self.events_path, encoding="utf-8", errors="replace") as events:
                return [line for line in events.read().splitlines() if line.startswith("evaluate ")]
        except FileNotFoundError:
            return []

    def finish(self):
        self.program.stop()
        shutil.rmtree(self.home, ignore_errors=True)


def wait_for_window():
    return WINDOWS.wait()


class GrantsServer(PageServer):
    """Serves the start page in one mode and collects the page's reports."""

    def __init__(self, port):
        super().__init__(port, self.render_page)
        self.mode = ""

    def begin(self, mode):
        self.reset()
        self.mode = mode

    def render_page(self, path):
        if path != "/":
            return None
        return page_file(ARGS.pages, "start.html", {"MODE": self.mode})


def with_grants(server, observed):
    server.begin("grants")
    run = Run(ARGS.binary, "granted")
    try:
        window = wait_for_window()
        observed["commands"] = server.report("commands")
        observed["home"] = run.home
        observed["listening"] = server.report("listening")

        xdotool("windowsize", window, "1000", "750")
        time.sleep(EVENT_SETTLE)
        server.set_command("report-resize")
        observed["resize"] = server.report("resize")
        observed["evaluations_seen"] = len(run.evaluations()) > 0

        WINDOWS.close()
        time.sleep(EVENT_SETTLE)
        observed["held_window_stays"] = window_exists()
        observed["held_process_stays"] = run.app.poll() is None
        server.set_command("report-close")
        observed["close_requests"] = server.report("close")
        time.sleep(EVENT_SETTLE)
        observed["held_window_stays_after_close_command"] = window_exists()

        server.set_command("release")
        server.report("released")
        WINDOWS.close()
        observed["released_exit_status"] = wait_for_exit(run.app)
    finally:
        run.finish()


def compiled_set(server, observed):
    server.begin("compiled")
    run = Run(ARGS.compiled_binary, "compiled")
    try:
        window = wait_for_window()
        observed["compiled_listen"] = server.report("listening")
        before = len(run.evaluations())
        xdotool("windowsize", window, "1000", "750")
        xdotool("windowfocus", "--sync", window)
        time.sleep(EVENT_SETTLE)
        WINDOWS.close()
        observed["compiled_exit_status"] = wait_for_exit(run.app)
        observed["compiled_evaluations_after_load"] = run.evaluations()[before:]
    finally:
        run.finish()


def hold_then_go(server, observed, how):
    """A document holds the close, then goes: navigated away to a document
    at the same URL, or its web process killed (recovery loads the page
    again). The next document holds nothing, so the close goes through."""
    server.begin("hold")
    run = Run(ARGS.binary, f"hold-{how}")
    try:
        wait_for_window()
        observed[f"hold_{how}"] = server.report("holding")
        server.mode = "gone"
        if how == "navigation":
            server.set_command("leave")
        else:
            kill_web_process(run.program, set())
        server.report("gone")
        WINDOWS.close()
        observed[f"hold_{how}_exit_status"] = wait_for_exit(run.app)
    finally:
        run.finish()


def run_scenario():
    server = GrantsServer(ARGS.port)
    server.start()
    observed = {}
    try:
        with_grants(server, observed)
        compiled_set(server, observed)
        hold_then_go(server, observed, "navigation")
        hold_then_go(server, observed, "crash")
    finally:
        server.stop()
    return observed


def refused(command):
    return {"rejected": f"Command {command} not allowed by ACL"}


class GrantsEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.observed = run_scenario()

    def test_family_commands_with_grants(self):
        commands = self.observed["commands"]
        home = self.observed["home"]
        expected = {
            "version": {"resolved": "0.1.0"},
            # Denied for this origin although also allowed.
            "denied_identifier": refused("plugin:app|identifier"),
            # Granted to other origins, to the local origin, to other web views.
            "name_for_other_origins": refused("plugin:app|name"),
            "bundle_type_for_local_pages": refused("plugin:app|bundle_type"),
            "minimize_for_other_webviews": refused("plugin:window|minimize"),
            "ungranted_destroy": refused("plugin:window|destroy"),
            "tray": {"rejected": "plugin tray not found"},
            "title": {"resolved": "Pavo"},
            "set_title": {"resolved": None},
            "title_after": {"resolved": "Pavo renamed"},
            "scale_factor": {"resolved": 1.0},
            "set_size": {"resolved": None},
            "inner_size": {"resolved": {"width": 900, "height": 700}},
            "badge": {"rejected": "command window|set_badge_count is not available on linux"},
            "home": {"resolved": home},
            "app_data": {"resolved": os.path.join(home, "data", "app.pavo.desktop")},
            "join": {"resolved": "b/c"},
            "image_size": {"resolved": {"width": 2, "height": 1}},
            "image_close": {"resolved": None},
        }
        for name, value in expected.items():
            with self.subTest(check=name):
                self.assertEqual(commands.get(name), value)
        with self.subTest(check="image_close_again"):
            self.assertIn("not found", commands["image_close_again"].get("rejected", ""))

    def test_resize_reaches_window_and_any_listeners_only(self):
        for name, ids in self.observed["listening"].items():
            with self.subTest(listener=name):
                self.assertIn("resolved", ids)
        resize = self.observed["resize"]
        size = {"width": 1000, "height": 750}
        self.assertIn(size, resize["window"])
        self.assertIn(size, resize["any"])
        self.assertEqual(resize["webview"], [])
        self.assertTrue(self.observed["evaluations_seen"])

    def test_webview_window_listener_holds_the_close_and_any_does_not(self):
        self.assertTrue(self.observed["held_window_stays"])
        self.assertTrue(self.observed["held_process_stays"])
        close = self.observed["close_requests"]
        self.assertGreaterEqual(close["closedByWindowManager"], 1)
        self.assertEqual(close["command"], {"resolved": None})
        self.assertGreater(close["total"], close["closedByWindowManager"])
        self.assertTrue(self.observed["held_window_stays_after_close_command"])
        self.assertEqual(self.observed["released_exit_status"], 0)

    def test_a_hold_goes_with_its_document(self):
        for how in ("navigation", "crash"):
            with self.subTest(how):
                self.assertIn("resolved", self.observed[f"hold_{how}"])
                self.assertEqual(self.observed[f"hold_{how}_exit_status"], 0)

    def test_compiled_set_evaluates_nothing_for_window_events(self):
        self.assertEqual(self.observed["compiled_listen"],
                         {"any": refused("plugin:event|listen")})
        self.assertEqual(self.observed["compiled_evaluations_after_load"], [])
        self.assertEqual(self.observed["compiled_exit_status"], 0)


def main():
    global ARGS, WINDOWS
    ARGS, rest = parse_suite_arguments(compiled_binary="the program as shipped", probe="the probe the program preloads")
    WINDOWS = Windows(ARGS.window_tool)
    run_suite(rest)


if __name__ == "__main__":
    main()
