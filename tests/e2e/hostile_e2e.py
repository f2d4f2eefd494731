#!/usr/bin/env python3
"""A hostile page against the real program on the real engine.

The program is built to open this suite's local server as its hosted
application (pavo-desktop-e2e). The page served there, and a frame of
another origin inside it, attack the bridge one step at a time, reporting
each step before it runs: values nested far past the limit, oversized
messages and bodies, long command names and header values, invalid UTF-8
and lone surrogates, non-text messages, thousands of invocations in flight,
a storm of window.open and a flood of wrong keys.

The program must stay up through all of it with exactly one window, answer
what it must (the nesting error where a page can read it), write wrong-key
lines at a bounded rate with a summary, and afterwards refuse an ordinary
invocation with the usual text. Needs an X display (CTest runs under one).
"""

import re
import unittest

from e2e_support import (PageServer, Program, Windows, page_file, parse_suite_arguments, run_suite,
                        visible_windows_of)

ARGS = None

# The attacks move tens of megabytes through the engine; a slow machine
# needs minutes for all of them, a dead program ends the wait at once.
ATTACKS_TIMEOUT = 400
TOO_DEEP = "JSON value nested deeper than 128 levels"
ACL = "Command plugin:window|set_title not allowed by ACL"


def run_scenario():
    origins = {
        "SERVER_ORIGIN": f"http://127.0.0.1:{ARGS.port}",
        "FRAME_ORIGIN": f"http://localhost:{ARGS.port}",
    }

    def render(path):
        files = {"/": "start.html", "/frame.html": "frame.html", "/attacks.js": "attacks.js"}
        return page_file(ARGS.pages, files[path], origins) if path in files else None

    server = PageServer(ARGS.port, render)
    server.start()
    windows = Windows(ARGS.window_tool)
    observed = {}
    program = None
    try:
        program = Program(ARGS.binary, "hostile", ARGS.artifacts)
        windows.wait()

        def alive():
            if not program.running():
                steps = server.reports_now()
                raise AssertionError(
                    f"the program ended ({program.app.returncode}) during the page's step "
                    f"{steps.get('step')!r} (frame: {steps.get('frame-step')!r})")

        observed["results"] = server.report("results", ATTACKS_TIMEOUT, alive)
        observed["frame_results"] = server.report("frame-results", ATTACKS_TIMEOUT, alive)
        observed["running_after_attacks"] = program.running()
        observed["windows_after_attacks"] = len(visible_windows_of(program.pid))
        server.set_command("ordinary")
        observed["ordinary"] = server.report("ordinary", alive=alive)
        windows.close()
        observed["exit_status"] = program.wait_for_exit()
        observed["output"] = program.output()
    finally:
        if program:
            program.stop()
        server.stop()
    return observed


class HostilePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.observed = run_scenario()

    def test_program_stays_up_with_one_window(self):
        self.assertTrue(self.observed["running_after_attacks"])
        self.assertEqual(self.observed["windows_after_attacks"], 1)
        self.assertEqual(self.observed["ordinary"], {"rejected": ACL})
        self.assertEqual(self.observed["exit_status"], 0)

    def test_answers_of_the_attacks(self):
        results = self.observed["results"]
        expected = {
            "deep_posted_message": "sent",
            "deep_post_body": {"resolved": {"status": 500, "text": TOO_DEEP}},
            "deep_invoke_over_the_limit": {"rejected": TOO_DEEP},
            "deep_invoke_at_the_limit": {
                "rejected": "Command plugin:event|emit not allowed by ACL"},
            "oversized_posted_message": "sent",
            "oversized_key": "sent",
            "oversized_post_body": {"rejected": ACL},
            "long_command_name": {"refusedWithTheCommand": True},
            "long_header_value": {"rejected": ACL},
            "invalid_utf8_body": {"status": 500},
            "non_text_messages": "sent",
            "invocations_in_flight": {"refused": 3000},
            "window_open_storm": {"opened": 0},
            "frame_of_another_origin": "done",
        }
        for name, value in expected.items():
            with self.subTest(attack=name):
                self.assertEqual(results.get(name), value)
        with self.subTest(attack="lone_surrogates"):
            self.assertIn("rejected", results["lone_surrogates"])

    def test_frame_of_another_origin_gets_the_same_answers(self):
        frame = self.observed["frame_results"]
        self.assertEqual(frame["deep_posted_message"], "sent")
        self.assertEqual(frame["deep_post_body"], {"resolved": {"status": 500, "text": TOO_DEEP}})
        self.assertEqual(frame["deep_invoke_over_the_limit"], {"rejected": TOO_DEEP})
        self.assertEqual(frame["non_text_messages"], "sent")

    def test_wrong_key_lines_are_bounded_and_summed_up(self):
        output = self.observed["output"]
        received = re.findall(r"^invoke key mismatch: received .*$", output, re.M)
        summaries = [int(count) for count in
                     re.findall(r"^invoke key mismatch: (\d+) more not shown", output, re.M)]
        # The flood of both documents, and the oversized messages' wrong keys.
        sent = sum(results["wrong_key_flood"]["sent"]
                   for results in (self.observed["results"], self.observed["frame_results"])) + 3
        self.assertTrue(summaries, "no summary line")
        self.assertLess(len(received), sent // 4)
        # Every wrong key the program saw is a line or counted in a summary.
        self.assertLessEqual(len(received) + sum(summaries), sent + 1)
        self.assertIn('invoke key mismatch: received "after-the-flood"', output)
        # The 16 MiB key is cut short in its line.
        self.assertLess(max(len(line) for line in received), 200)


def main():
    global ARGS
    ARGS, rest = parse_suite_arguments()
    run_suite(rest)


if __name__ == "__main__":
    main()
