#!/usr/bin/env python3
"""What a page asks of the browser around it, answered on Linux as on
Windows, against the real program (pavo-desktop-e2e) on the real engine:

- permission requests (notifications, location), made from a click as
  the engine wants for notifications, put to the user in a dialog, Allow and Block reaching the page as granted and denied, the
  answer remembered in the profile over a restart, and closing the window
  while the question is up answering Block without remembering it;
  microphone and camera on a machine without capture devices refused before
  any question;
- a link clicked with the middle button, Ctrl or Shift opening nothing;
- downloads saved in the Downloads folder under a name of their own, never
  over a file that is there, announced in a notice, and a failed download
  leaving nothing behind.

Every wait is bounded. Needs an X display (CTest runs under one).
"""

import http.server
import json
import os
import shutil
import socket
import struct
import tempfile
import time
import unittest

from e2e_support import (PageServer, Program, Windows, page_file, parse_suite_arguments, run_suite,
                         serve, wait_until, xdotool)

ARGS = None
IDENTIFIER = "app.pavo.desktop"
QUESTION_TITLE = "Pavo: permission"
NOTICE_TITLE = "Pavo: download"
# How long something that must not happen is waited for.
QUIET_SECONDS = 4
REPORT = "report (for the download suite)\n"


class BrokenDownloadServer:
    """Serves /broken.bin as an attachment that promises more bytes than it
    sends and then resets the connection: a download that fails after some
    bytes have arrived."""

    def __init__(self, port):
        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Disposition", 'attachment; filename="broken.bin"')
                self.send_header("Content-Length", str(10_000_000))
                self.end_headers()
                self.wfile.write(b"x" * 65536)
                self.wfile.flush()
                time.sleep(0.5)
                # Closing with a zero linger time resets the connection.
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                           struct.pack("ii", 1, 0))
                self.connection.close()
                self.close_connection = True

        self.httpd = serve(http.server.ThreadingHTTPServer, port, Handler)

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class PageRequestsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scenario = ""
        cls.server = PageServer(ARGS.port, cls.render)
        cls.server.start()
        cls.windows = Windows(ARGS.window_tool)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    @classmethod
    def render(cls, path):
        if path == "/":
            return page_file(ARGS.pages, "start.html", {
                "SCENARIO": cls.scenario,
                "BROKEN_URL": f"http://127.0.0.1:{ARGS.port + 1}/broken.bin",
            })
        if path == "/elsewhere.html":
            return "text/html", b"<!doctype html><title>elsewhere</title>"
        if path == "/report.txt":
            return "text/plain", REPORT.encode()
        return None

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="pavo-page-requests-")
        self.addCleanup(shutil.rmtree, self.home, True)

    def launch(self, scenario, name):
        type(self).scenario = scenario
        self.server.reset()
        program = Program(ARGS.binary, name, ARGS.artifacts, env={"HOME": self.home},
                          home=self.home)
        self.addCleanup(program.stop)
        return program

    def alive(self, program):
        def check():
            if not program.running():
                raise AssertionError(f"the program ended:\n{program.output()}")
        return check

    def ask(self, program):
        """Clicks the page beside its link: the page asks from the click."""
        self.server.report("ready", alive=self.alive(program))
        window = str(int(self.windows.wait(), 16))
        xdotool("mousemove", "--window", window, "900", "700", "click", "1")

    def question(self):
        return self.windows.wait(QUESTION_TITLE)

    def answer(self, window, key):
        xdotool("windowfocus", str(int(window, 16)))
        time.sleep(0.5)
        xdotool("key", key)

    def close_and_exit(self, program):
        self.windows.close()
        self.assertEqual(program.wait_for_exit(), 0, program.output())

    def stored_answers(self):
        path = os.path.join(self.home, "data", IDENTIFIER, "site-permissions.json")
        with open(path, encoding="utf-8") as store:
            return json.load(store)["origins"]

    # Permission requests

    def test_allow_and_block_reach_the_page_and_are_remembered(self):
        for kind in ("notifications", "geolocation"):
            for key, answer in (("alt+a", "granted"), ("alt+b", "denied")):
                with self.subTest(kind=kind, answer=answer):
                    self.setUp()
                    self.ask_twice(kind, key, answer)

    def ask_twice(self, kind, key, answer):
        first = self.launch("ask:" + kind, f"requests-{kind}-{answer}-1")
        try:
            self.assertEqual(self.server.report("loaded", alive=self.alive(first))["state"],
                             "prompt")
            self.ask(first)
            self.answer(self.question(), key)
            self.assertEqual(self.server.report("answer", alive=self.alive(first)), answer)
            self.close_and_exit(first)
        finally:
            first.stop()
        remembered = "allow" if answer == "granted" else "block"
        self.assertEqual(self.stored_answers(), {self.server.origin: {kind: remembered}})

        # The next run answers from the profile, unasked.
        second = self.launch("ask:" + kind, f"requests-{kind}-{answer}-2")
        try:
            loaded = self.server.report("loaded", alive=self.alive(second))
            # navigator.permissions.query tells a remembered Allow; the
            # engine shows a blocked kind to the page as "prompt".
            self.assertEqual(loaded["state"], "granted" if answer == "granted" else "prompt")
            self.ask(second)
            self.assertEqual(self.server.report("answer", alive=self.alive(second)), answer)
            self.assertFalse(self.windows.exists(QUESTION_TITLE))
            if kind == "notifications" and answer == "granted":
                # The engine reads a blocked origin as "default" until asked.
                self.assertEqual(loaded["notification"], "granted")
            self.close_and_exit(second)
        finally:
            second.stop()

    def test_closing_the_window_while_asked_blocks_this_request_only(self):
        program = self.launch("ask:notifications", "requests-close-while-asked")
        self.ask(program)
        self.question()
        self.close_and_exit(program)
        # Not remembered: the next run asks again.
        again = self.launch("ask:notifications", "requests-close-while-asked-again")
        self.ask(again)
        self.question()
        self.close_and_exit(again)

    def test_capture_without_devices_is_refused_unasked(self):
        for kind in ("microphone", "camera"):
            with self.subTest(kind=kind):
                program = self.launch("ask:" + kind, f"requests-{kind}")
                self.ask(program)
                answer = self.server.report("answer", alive=self.alive(program))
                self.assertNotEqual(answer, "granted")
                self.assertFalse(self.windows.exists(QUESTION_TITLE))
                self.close_and_exit(program)

    # Modified clicks

    def test_modified_clicks_on_a_link_open_nothing(self):
        program = self.launch("", "requests-clicks")
        self.server.report("loaded", alive=self.alive(program))
        window = str(int(self.windows.wait(), 16))
        clicks = (("middle button", [], "2"), ("Ctrl", ["ctrl"], "1"), ("Shift", ["shift"], "1"))
        for name, modifiers, button in clicks:
            with self.subTest(click=name):
                xdotool("mousemove", "--window", window, "200", "200")
                for modifier in modifiers:
                    xdotool("keydown", modifier)
                xdotool("click", button)
                for modifier in modifiers:
                    xdotool("keyup", modifier)
                time.sleep(QUIET_SECONDS)
                self.assertFalse(self.server.requested("/elsewhere.html"))
                self.assertEqual(len(xdotool("search", "--onlyvisible", "--pid",
                                             str(program.pid), capture=True).split()), 1)
        # A plain click on the same spot follows the link.
        xdotool("mousemove", "--window", window, "200", "200", "click", "1")
        wait_until(lambda: True if self.server.requested("/elsewhere.html") else None, 30,
                   "the plain click to follow the link")
        self.close_and_exit(program)

    # Downloads

    def test_downloads_never_replace_a_file_and_are_announced(self):
        downloads = os.path.join(self.home, "Downloads")
        os.makedirs(downloads)
        mine = os.path.join(downloads, "report.txt")
        with open(mine, "w", encoding="utf-8") as existing:
            existing.write("the user's own file\n")
        broken = BrokenDownloadServer(ARGS.port + 1)
        self.addCleanup(broken.stop)
        program = self.launch("download", "requests-downloads")
        self.windows.wait(NOTICE_TITLE)
        expected = {"report.txt", "report (1).txt", "report (2).txt"}
        wait_until(lambda: True if set(os.listdir(downloads)) == expected else None, 60,
                   f"two numbered downloads beside the user's file in {downloads}")
        with open(mine, encoding="utf-8") as kept:
            self.assertEqual(kept.read(), "the user's own file\n")
        for name in ("report (1).txt", "report (2).txt"):
            with open(os.path.join(downloads, name), encoding="utf-8") as saved:
                self.assertEqual(saved.read(), REPORT)
        # The broken download fails and leaves nothing, partial or whole.
        time.sleep(QUIET_SECONDS)
        self.assertEqual(set(os.listdir(downloads)), expected)
        self.assertTrue(program.running())
        self.close_and_exit(program)


def main():
    global ARGS
    ARGS, rest = parse_suite_arguments()
    run_suite(rest)


if __name__ == "__main__":
    main()
