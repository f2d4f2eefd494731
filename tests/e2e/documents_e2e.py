#!/usr/bin/env python3
"""Each answer reaches the document that asked for it, whatever the order
in which documents come and go: the real program on the real engine.

A document that invokes over the message channel as it is left (in
"pagehide") for a document of another origin, for a new document at its
own URL and for the local origin's placeholder page: none of the answers
may run in the next document, where they would find no callback (the
bridge's "Couldn't find callback id" warning; the suite's test module
writes every console message to the program's output). A document that
changes its address (history.pushState) while a navigation is pending,
which it then stops: the address is the document's, so recovery after its
web process is killed loads it. A page that loops forever, closed with
the program: its web process ends with it. Needs an X display (CTest runs
under one).
"""

import os
import shutil
import tempfile
import time
import unittest

from e2e_support import (Events, PageServer, Program, Windows, page_file, parse_suite_arguments,
                         run_suite, wait_until)
from process_tree import running, web_processes
from recovery_e2e import kill_web_process

ARGS = None
NOT_ALLOWED = "Command do_something not allowed by ACL"
STRAY = "Couldn't find callback id"
# How long answers that should not arrive are waited for.
QUIET_SECONDS = 3
# How long the web process of a closed program may take to be reaped.
REAP_SECONDS = 5


class Scenario:
    def __init__(self):
        self.values = {"SERVER_ORIGIN": f"http://127.0.0.1:{ARGS.port}"}
        self.server = PageServer(ARGS.port, self.render)
        self.windows = Windows(ARGS.window_tool)
        self.observed = {}

    def render(self, path):
        if path == "/slow":
            time.sleep(QUIET_SECONDS)  # stopped by the page long before
        if path in ("/", "/next", "/slow"):
            return page_file(ARGS.pages, "start.html", self.values)
        return None

    def launch(self, name):
        self.server.reset()
        home = tempfile.mkdtemp(prefix=f"pavo-{name}-")
        events = Events(os.path.join(home, "events.log"))
        program = Program(ARGS.binary, name, ARGS.artifacts, home=home, env={
            "GTK_MODULES": ARGS.module,
            "PAVO_E2E_EVENTS": events.path,
            "PAVO_E2E_CONSOLE": "1",
        })
        program.owns_home = True
        self.windows.wait()
        return program, events

    def next_report(self, name):
        value = self.server.report(name)
        with self.server.lock:
            self.server.reports.pop(name, None)
        return value

    def leave(self):
        program, events = self.launch("documents-leave")
        try:
            self.observed["start"] = self.next_report("arrived")
            other = f"http://localhost:{ARGS.port}/next"
            steps = (("another origin", other), ("the same URL", other),
                     ("the local origin", "shell://localhost/"))
            for number, (name, target) in enumerate(steps, 1):
                self.server.set_command(f"{number} leave {target}")
                leaving = self.next_report("leaving")
                if target.startswith("shell:"):
                    events.wait(f"load-finished {target}")
                    arrived = target
                else:
                    arrived = self.next_report("arrived")
                time.sleep(QUIET_SECONDS)
                self.observed[name] = {"leaving": leaving, "arrived": arrived,
                                       "stray answers": program.output().count(STRAY)}
            self.windows.close()
            self.observed["leave_exit"] = program.wait_for_exit()
        finally:
            program.stop()

    def push_while_pending(self):
        program, _ = self.launch("documents-push")
        try:
            self.next_report("arrived")
            self.server.set_command("1 push-while-pending")
            self.observed["pushed"] = self.next_report("pushed")
            kill_web_process(program, set())
            self.observed["after_kill"] = self.next_report("arrived")
            self.windows.close()
            self.observed["push_exit"] = program.wait_for_exit()
        finally:
            program.stop()

    def hung_page_closed(self):
        program, _ = self.launch("documents-hung")
        try:
            self.next_report("arrived")
            self.server.set_command("1 loop")
            self.next_report("looping")
            engine_pids = web_processes(program.pid)
            self.observed["web_processes"] = len(engine_pids)
            self.windows.close()
            self.observed["hung_exit"] = program.wait_for_exit()
            try:
                wait_until(lambda: True if not any(map(running, engine_pids)) else None,
                           REAP_SECONDS, "the web processes to end")
                self.observed["left_running"] = []
            except AssertionError:
                self.observed["left_running"] = [p for p in engine_pids if running(p)]
        finally:
            program.stop()

    def run(self):
        self.server.start()
        try:
            self.leave()
            self.push_while_pending()
            self.hung_page_closed()
        finally:
            self.server.stop()
        return self.observed


class AnswersReachTheirOwnDocument(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.observed = Scenario().run()

    def test_answers_to_a_document_being_left_never_run_in_the_next(self):
        port = ARGS.port
        self.assertEqual(self.observed["start"], f"http://127.0.0.1:{port}/")
        for name, arrived in (("another origin", f"http://localhost:{port}/next"),
                              ("the same URL", f"http://localhost:{port}/next"),
                              ("the local origin", "shell://localhost/")):
            with self.subTest(name):
                self.assertEqual(self.observed[name], {
                    "leaving": {"first": {"rejected": NOT_ALLOWED}},
                    "arrived": arrived,
                    "stray answers": 0,
                })
        self.assertEqual(self.observed["leave_exit"], 0)

    def test_an_address_changed_during_a_pending_navigation_is_the_documents(self):
        pushed = f"http://127.0.0.1:{ARGS.port}/?pushed=1"
        self.assertEqual(self.observed["pushed"], pushed)
        # Recovery loads what the document showed last.
        self.assertEqual(self.observed["after_kill"], pushed)
        self.assertEqual(self.observed["push_exit"], 0)

    def test_a_hung_page_ends_with_the_program(self):
        self.assertGreater(self.observed["web_processes"], 0)
        self.assertEqual(self.observed["hung_exit"], 0)
        self.assertEqual(self.observed["left_running"], [])


def main():
    global ARGS
    ARGS, rest = parse_suite_arguments(module="the test module the program loads")
    run_suite(rest)


if __name__ == "__main__":
    main()
