#!/usr/bin/env python3
"""The page bridge end to end, against the real program on the real engine.

The program under test is built to open a local server as its hosted
application (pavo-desktop-e2e). This suite serves the test pages there, lets
them exercise the bridge and report what they saw, and drives the program
from outside like a user: two runs over one profile, a screenshot of the
local origin's page, window.close() from a page, and closing the window.

A test-only GTK module (loaded through GTK_MODULES) reports what only the
process knows (loads finished, drag signals reaching the web view, the web
view destroyed) and runs the checks of the local origin, whose placeholder
page carries no script of ours.

Every wait is bounded. Needs an X display (CTest runs under one), or a
Wayland session without one (scripts/with-wayland): there no outside tool
can read or drive another program's window, so the test module closes the
window on a signal, and the checks that need the pixels or synthetic input
(the screenshot, the file drag, the zoom keys) are left out; docs/testing.md
lists them.
"""

import json
import os
import secrets
import signal
import shutil
import subprocess
import tempfile
import time
import unittest

from e2e_support import (Events, PageServer, Program, Windows, page_file, parse_suite_arguments,
                        run_suite, xdotool, EXIT_TIMEOUT)

ARGS = None
WINDOWS = None
WAYLAND = "WAYLAND_DISPLAY" in os.environ and "DISPLAY" not in os.environ
# Observations that need X: pixels, or input synthesized from outside.
X11_ONLY = {"screenshot_shows_placeholder", "file_drop_reaches_webview", "zoom_keys_reach_the_page"}


def wait_for_window():
    return None if WAYLAND else WINDOWS.wait()


def window_exists(events):
    if WAYLAND:
        return "window-destroyed" not in events.lines()
    return WINDOWS.exists()


def close_window_and_wait(program):
    if WAYLAND:
        os.kill(program.pid, signal.SIGUSR1)  # the test module closes it
    else:
        WINDOWS.close()
    return program.wait_for_exit()


def drag_file_onto(window, path):
    """Drags `path` from another application's window into `window`, with
    the pointer, as a user would."""
    source = subprocess.Popen([ARGS.drag_source, path])
    try:
        source_window = WINDOWS.wait("PavoDragSource")
        xdotool("mousemove", "--window", source_window, "100", "100")
        xdotool("mousedown", "1")
        for step in range(1, 11):
            xdotool("mousemove", "--window", window, str(60 * step), str(40 * step))
            time.sleep(0.05)
        time.sleep(0.5)
        xdotool("mousemove", "--window", window, "610", "410")
        time.sleep(0.5)
        xdotool("mouseup", "1")
        source.wait(timeout=EXIT_TIMEOUT)
    finally:
        if source.poll() is None:
            source.kill()
            source.wait()


def corner_is_dark(png):
    """The placeholder page's background is near black; an empty or white
    window is not."""
    pixel = subprocess.run(
        ["convert", png, "-format", "%[fx:int(255*p{20,20}.r)],%[fx:int(255*p{20,20}.g)],"
         "%[fx:int(255*p{20,20}.b)]", "info:"],
        capture_output=True, text=True, timeout=60,
    ).stdout.strip()
    try:
        return all(int(channel) < 40 for channel in pixel.split(","))
    except ValueError:
        return False


class Scenario:
    """Runs the program twice over one fresh profile and records what the
    pages and the process showed."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="pavo-bridge-e2e-")
        self.token = secrets.token_hex(8)
        self.run_number = 1
        self.server = PageServer(ARGS.port, self.render)
        self.programs = []
        self.observed = {}

    def render(self, path):
        files = {"/": "start.html", "/frame.html": "frame.html", "/common.js": "common.js"}
        if path not in files:
            return None
        return page_file(ARGS.pages, files[path], {
            "RUN": self.run_number,
            "TOKEN": self.token,
            "FRAME_ORIGIN": f"http://localhost:{ARGS.port}",
        })

    def begin_run(self, run):
        self.run_number = run
        self.server.reset()

    def environment(self, run):
        with open(os.path.join(ARGS.pages, "local_checks.js"), encoding="utf-8") as script:
            local_checks = script.read()
        return {
            "GTK_MODULES": ARGS.module,
            "PAVO_E2E_EVENTS": os.path.join(self.home, f"events-{run}.log"),
            "PAVO_E2E_LOCAL_SCRIPT": local_checks,
        }

    def launch(self, run):
        program = Program(ARGS.binary, f"bridge-run-{run}", ARGS.artifacts,
                          env=self.environment(run), home=self.home)
        self.programs.append(program)
        return program, Events(os.path.join(self.home, f"events-{run}.log"))

    def first_run(self):
        self.begin_run(1)
        app, events = self.launch(1)
        window = wait_for_window()
        page = self.server.report("page")
        self.observed.update(page)
        self.observed["frame_globals"] = self.server.report("frame_globals")
        self.observed["popup_requested"] = self.server.requested("/popup.html")
        self.observed["local_origin_fetch_from_other_origin"] = self.server.report(
            "local_origin_fetch_from_other_origin")

        self.server.set_command("show-local")
        local = json.loads(events.wait("local-result"))
        self.observed.update(local)
        if not WAYLAND:
            time.sleep(1)  # let the page paint
            screenshot = os.path.join(ARGS.artifacts, "placeholder.png")
            subprocess.run(["import", "-window", window, screenshot], check=True, timeout=60)
            self.observed["screenshot_shows_placeholder"] = corner_is_dark(screenshot)

        self.observed["first_exit_status"] = close_window_and_wait(app)
        self.observed["profile_in_xdg_data_home"] = os.path.isdir(
            os.path.join(self.home, "data", "app.pavo.desktop"))

    def second_run(self):
        self.begin_run(2)
        app, events = self.launch(2)
        window = wait_for_window()
        page = self.server.report("page")
        self.observed["stored_in_second_run"] = page["stored"] == self.token

        dropped = os.path.join(self.home, "dropped file.txt")
        with open(dropped, "w", encoding="utf-8") as file:
            file.write("dragged in")
        if not WAYLAND:
            drag_file_onto(window, dropped)
        self.server.set_command("measure-drag")
        self.observed["page_sees_no_file_drag"] = self.server.report("drag")
        self.observed["file_drop_reaches_webview"] = "drag-signal drag-drop" in events.lines()

        # The engine has no zoom keys, and the host adds none with zoom hot
        # keys off: the page gets the keys, and nothing zooms.
        if not WAYLAND:
            xdotool("windowfocus", "--sync", window)
            xdotool("mousemove", "--window", window, "400", "300")
            xdotool("key", "ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+0")
            xdotool("keydown", "ctrl", "click", "4", "click", "4", "keyup", "ctrl")
            time.sleep(0.5)
        self.server.set_command("measure-zoom")
        zoom = self.server.report("zoom")
        self.observed["zoom_keys_reach_the_page"] = zoom["ctrlKeys"] >= 4 and zoom["ctrlWheels"] >= 2
        self.observed["zoom_unchanged"] = zoom["after"] == zoom["before"]

        self.server.set_command("close")
        events.wait("webview-destroyed")
        time.sleep(1)
        self.observed["window_stays_after_window_close"] = window_exists(events)
        self.observed["process_stays_after_window_close"] = app.running()
        self.observed["second_exit_status"] = close_window_and_wait(app)

    def run(self):
        os.makedirs(ARGS.artifacts, exist_ok=True)
        self.server.start()
        try:
            self.first_run()
            self.second_run()
        finally:
            for program in self.programs:
                program.stop()
            self.server.stop()
            shutil.rmtree(self.home, ignore_errors=True)
        return self.observed


def expectations():
    main_labels = {"currentWindow": {"label": "main"}, "currentWebview": {"label": "main"}}
    globals_ = {"isShell": True, "isShellLocked": True, "invoke": "function", "ipc": "function",
                "metadata": main_labels}
    acl = "Command plugin:window|set_title not allowed by ACL"
    return [
        # The remote start page.
        ("refused_command", {"rejected": acl}),
        ("unprefixed_command", {"rejected": "Command do_something not allowed by ACL"}),
        ("unknown_channel_data", {"rejected": "data not found"}),
        ("wrong_invoke_key", {"pending": True}),
        ("local_origin_fetch", {"status": 200, "contentType": "text/html", "placeholder": True}),
        # Together with the fetch above: the answers allow exactly the
        # start page's origin (a page cannot read that header itself).
        ("local_origin_fetch_from_other_origin", "refused"),
        ("top_frame_globals", globals_),
        ("frame_globals", globals_),
        ("window_open", {"blank": None, "page": None}),
        ("popup_requested", False),
        ("message_channel", {"rejected": acl}),
        ("stored_before", None),
        # The local origin's page.
        ("local_invoke", {"rejected": "Command do_something not found"}),
        ("local_refused_command", {"rejected": acl}),
        ("local_metadata", main_labels),
        ("local_page", "Connecting to pavo…"),
        ("screenshot_shows_placeholder", True),
        ("first_exit_status", 0),
        ("profile_in_xdg_data_home", True),
        # The second run over the same profile.
        ("stored_in_second_run", True),
        ("file_drop_reaches_webview", True),
        ("page_sees_no_file_drag", {"dragenter": 0, "dragover": 0, "drop": 0}),
        ("zoom_keys_reach_the_page", True),
        ("zoom_unchanged", True),
        ("window_stays_after_window_close", True),
        ("process_stays_after_window_close", True),
        ("second_exit_status", 0),
    ]


class BridgeEndToEnd(unittest.TestCase):
    def test_page_checks(self):
        observed = Scenario().run()
        for name, expected in expectations():
            if WAYLAND and name in X11_ONLY:
                continue
            with self.subTest(check=name):
                self.assertIn(name, observed)
                self.assertEqual(observed[name], expected)


def main():
    global ARGS, WINDOWS
    ARGS, rest = parse_suite_arguments(module="the test module the program loads", drag_source="the drag source tool")
    WINDOWS = Windows(ARGS.window_tool)
    run_suite(rest)


if __name__ == "__main__":
    main()
