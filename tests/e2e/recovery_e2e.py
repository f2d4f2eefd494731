#!/usr/bin/env python3
"""The window survives its web engine: the real program on the real engine,
its web process killed from outside.

The program (pavo-desktop-e2e) opens this suite's page, which reports every
load with the value it keeps in localStorage and the bridge's refusal of an
ordinary invocation. The suite finds the program's web process in the
program's own process tree (never by a pattern over all processes) and
kills it: once (the page comes back by itself with its storage), four times
in quick succession in a fresh run (the guard trips: the local error page,
no fifth load), and a page that loops forever (the not-responding question
appears; Reload brings the page back). Needs an X display (CTest runs under
one) and xdotool.
"""

import os
import re
import shutil
import signal
import tempfile
import time
import unittest

from e2e_support import (Events, PageServer, Program, Windows, page_file, parse_suite_arguments,
                        run_suite, visible_windows_of, wait_until, xdotool)
from process_tree import web_processes

ARGS = None

ACL = "Command plugin:window|set_title not allowed by ACL"
STORED = "written before the crash"
ERROR_PAGE_TITLE = "Page stopped working"
# The engine marks a web process unresponsive after a few seconds, the
# program asks a few seconds later.
DIALOG_TIMEOUT = 40
# How long a load that should not happen is waited for.
QUIET_SECONDS = 5


def still_running(program):
    if not program.running():
        raise AssertionError(f"the program ended ({program.app.returncode})")


def kill_web_process(program, killed):
    """Kills the program's web process that is not one of `killed` (a pid
    set it adds to), waiting for one to appear."""

    def fresh():
        still_running(program)
        alive = [pid for pid in web_processes(program.pid) if pid not in killed]
        return alive or None

    pids = wait_until(fresh, 30, "a web process of the program")
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
        killed.add(pid)


class Scenario:
    def __init__(self):
        values = {"SERVER_ORIGIN": f"http://127.0.0.1:{ARGS.port}"}
        self.server = PageServer(
            ARGS.port, lambda path: page_file(ARGS.pages, "start.html", values)
            if path == "/" else None)
        self.windows = Windows(ARGS.window_tool)
        self.observed = {}
        self.homes = []

    def launch(self, name):
        self.server.reset()
        home = tempfile.mkdtemp(prefix=f"pavo-{name}-")
        self.homes.append(home)
        events_path = os.path.join(home, "events.log")
        program = Program(ARGS.binary, name, ARGS.artifacts, home=home,
                          env={"GTK_MODULES": ARGS.module, "PAVO_E2E_EVENTS": events_path})
        return program, Events(events_path)

    def page_loads(self):
        return sum(1 for path in self.server.paths if path == "/")

    def next_load(self, program):
        """Forgets the last load report and waits for the next one."""

        return self.server.report("load", alive=lambda: still_running(program))

    def forget_load(self):
        with self.server.lock:
            self.server.reports.pop("load", None)

    def one_kill(self):
        program, _ = self.launch("recovery-one-kill")
        try:
            self.windows.wait()
            self.observed["first_load"] = self.next_load(program)
            self.forget_load()
            kill_web_process(program, set())
            self.observed["after_kill"] = self.next_load(program)
            self.observed["windows_after_kill"] = len(visible_windows_of(program.pid))

            self.forget_load()
            self.server.set_command("loop")
            self.server.report("looping")
            self.observed["dialog"] = self.wait_for_dialog(program)
            self.server.set_command("")
            loads_before = self.page_loads()
            self.choose_reload(self.observed["dialog"])
            self.observed["after_dialog_reload"] = self.next_load(program)
            self.observed["loads_by_dialog_reload"] = self.page_loads() - loads_before
            self.observed["windows_after_dialog"] = len(visible_windows_of(program.pid))
            self.windows.close()
            self.observed["one_kill_exit"] = program.wait_for_exit()
            self.observed["one_kill_output"] = program.output()
        finally:
            program.stop()

    def wait_for_dialog(self, program):
        main = self.windows.wait()

        moves = iter(range(1_000_000))

        def dialog():
            still_running(program)
            others = [window for window in visible_windows_of(program.pid)
                      if int(window) != int(main, 16)]
            if others:
                return others[0]
            # The engine notices a web process that stopped answering when
            # it has input to hand it, as a user scrolling the page gives.
            offset = 40 + next(moves) % 2 * 20
            window = str(int(main, 16))
            xdotool("windowfocus", window)
            xdotool("mousemove", "--window", window, str(offset), str(offset), "click", "5",
                    "key", "Down")
            time.sleep(0.5)
            return None

        window = wait_until(dialog, DIALOG_TIMEOUT, "the not-responding question")
        self.observed["dialog_title"] = xdotool("getwindowname", window, capture=True).strip()
        return window

    @staticmethod
    def choose_reload(window):
        xdotool("windowfocus", window)
        time.sleep(0.5)
        xdotool("key", "alt+r")

    def crash_loop(self):
        loads_before = self.page_loads()
        program, events = self.launch("recovery-crash-loop")
        try:
            self.windows.wait()
            self.next_load(program)
            killed = set()
            # Each kill as soon as the page is back: a web process killed
            # while the engine still starts it takes the engine's own
            # process down with it (the engine ends itself when it cannot
            # read the new process's id).
            for kill in range(4):
                self.forget_load()
                kill_web_process(program, killed)
                if kill < 3:
                    self.next_load(program)
            # The error page is shown in a web process of its own.
            try:
                events.wait(f"page-title {ERROR_PAGE_TITLE}", 30)
                self.observed["error_page"] = True
            except AssertionError:
                self.observed["error_page"] = events.lines()
            time.sleep(QUIET_SECONDS)
            self.observed["crash_loop_loads"] = self.page_loads() - loads_before
            self.observed["crash_loop_running"] = program.running()
            self.observed["crash_loop_windows"] = len(visible_windows_of(program.pid))
            self.windows.close()
            self.observed["crash_loop_exit"] = program.wait_for_exit()
            self.observed["crash_loop_output"] = program.output()
        finally:
            program.stop()

    def run(self):
        self.server.start()
        try:
            self.one_kill()
            self.crash_loop()
        finally:
            self.server.stop()
            for home in self.homes:
                shutil.rmtree(home, ignore_errors=True)
        return self.observed


def failure_lines(output):
    return re.findall(r"^web engine failure: .*$", output, re.M)


class WindowSurvivesItsWebEngine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.observed = Scenario().run()

    def test_a_killed_web_process_brings_the_page_back_with_its_storage(self):
        self.assertEqual(self.observed["first_load"]["stored"], None)
        self.assertEqual(self.observed["first_load"]["refusal"], ACL)
        after = self.observed["after_kill"]
        self.assertEqual(after["stored"], STORED)
        self.assertEqual(after["refusal"], ACL)
        self.assertEqual(self.observed["windows_after_kill"], 1)

    def test_a_page_that_stops_answering_gets_the_question_and_reload_recovers(self):
        self.assertEqual(self.observed["dialog_title"], "Pavo")
        self.assertEqual(self.observed["after_dialog_reload"]["stored"], STORED)
        self.assertEqual(self.observed["after_dialog_reload"]["refusal"], ACL)
        self.assertEqual(self.observed["loads_by_dialog_reload"], 1)
        self.assertEqual(self.observed["windows_after_dialog"], 1)
        self.assertEqual(self.observed["one_kill_exit"], 0)

    def test_each_recovery_writes_one_line(self):
        self.assertEqual(failure_lines(self.observed["one_kill_output"]), [
            'web engine failure: web view "main": the web process crashed; reloading',
            'web engine failure: web view "main": the web process is not responding; '
            'asking the user',
        ])

    def test_a_crash_loop_stops_at_the_guard_with_the_error_page(self):
        self.assertIs(self.observed["error_page"], True)
        # The first load and three automatic reloads; no fifth.
        self.assertEqual(self.observed["crash_loop_loads"], 4)
        self.assertTrue(self.observed["crash_loop_running"])
        self.assertEqual(self.observed["crash_loop_windows"], 1)
        self.assertEqual(self.observed["crash_loop_exit"], 0)
        lines = failure_lines(self.observed["crash_loop_output"])
        self.assertEqual(lines, 3 * [
            'web engine failure: web view "main": the web process crashed; reloading'] + [
            'web engine failure: web view "main": the web process crashed; too many failures, '
            'showing the error page'])


def main():
    global ARGS
    ARGS, rest = parse_suite_arguments(module="the test module the program loads")
    run_suite(rest)


if __name__ == "__main__":
    main()
