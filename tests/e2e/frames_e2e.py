#!/usr/bin/env python3
"""Frames of another origin against the real program on the real engine.

A document is judged by its own origin and answered in itself: a frame's
POST to the invoke endpoint carries the frame's origin, and a frame's text
posted through window.ipc reaches nobody (the host can name only the
top-level document as a message's sender). Two pages, each with a frame of
another origin inside: the remote start page framing a second remote origin,
then the local origin's page framing a remote one. Every document invokes
over the endpoint and over the message channel; no document may receive an
answer meant for another.

The local origin's placeholder page carries no script of ours, so the
suite's test module runs its part there. Needs an X display (CTest runs
under one).
"""

import unittest

from e2e_support import PageServer, Program, Windows, page_file, parse_suite_arguments, run_suite

ARGS = None
NOT_ALLOWED = "Command do_something not allowed by ACL"
NOT_FOUND = "Command do_something not found"


def run_scenario():
    values = {
        "SERVER_ORIGIN": f"http://127.0.0.1:{ARGS.port}",
        "FRAME_ORIGIN": f"http://localhost:{ARGS.port}",
    }

    def render(path):
        files = {"/": "start.html", "/frame.html": "frame.html", "/common.js": "common.js"}
        return page_file(ARGS.pages, files[path], values) if path in files else None

    local_script = "\n".join(page_file(ARGS.pages, name, values)[1].decode()
                             for name in ("common.js", "local_top.js"))
    server = PageServer(ARGS.port, render)
    server.start()
    windows = Windows(ARGS.window_tool)
    observed = {}
    program = None
    try:
        program = Program(ARGS.binary, "frames", ARGS.artifacts, env={
            "GTK_MODULES": ARGS.module,
            "PAVO_E2E_LOCAL_SCRIPT": local_script,
        })
        windows.wait()
        for name in ("frame-in-remote", "remote-top"):
            observed[name] = server.report(name)
        server.set_command("go-local")
        for name in ("frame-in-local", "local-top"):
            observed[name] = server.report(name)
        windows.close()
        observed["exit_status"] = program.wait_for_exit()
    finally:
        if program:
            program.stop()
        server.stop()
    return observed


class FramesOfAnotherOrigin(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.observed = run_scenario()

    def test_each_document_is_judged_and_answered_as_itself(self):
        frame = {
            "ipc": "function",
            "direct_handler": "missing",
            "endpoint": {"rejected": NOT_ALLOWED},
            "message_channel": {"pending": True},
            "stray_answers": 0,
        }

        def top_level(refusal):
            # The top-level document keeps both ways across, judged as itself.
            return {"direct_handler": "missing", "endpoint": {"rejected": refusal},
                    "message_channel": {"rejected": refusal}, "stray_answers": 0}

        expected = {
            "frame-in-remote": frame,
            "remote-top": top_level(NOT_ALLOWED),
            "frame-in-local": frame,
            "local-top": top_level(NOT_FOUND),
        }
        for name, value in expected.items():
            with self.subTest(document=name):
                self.assertEqual(self.observed[name], value)
        self.assertEqual(self.observed["exit_status"], 0)


def main():
    global ARGS
    ARGS, rest = parse_suite_arguments(module="the test module the program loads")
    run_suite(rest)


if __name__ == "__main__":
    main()
