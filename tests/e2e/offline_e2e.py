#!/usr/bin/env python3
"""The window comes back by itself when the hosted application could not be
reached: the real program on the real engine, its server down and up again.

The program (pavo-desktop-e2e) opens this suite's server, which is down at
the start of one run (the product's "Cannot connect" page, then the page by
itself once the server is up), goes away in the middle of another (the page
reloads into no server, and comes back once the server does), answers with
an HTTP 500 in a third (its page is shown as it was sent, with no try of
its own), in a fourth sends the window to a host name that does not
resolve (the product's page again), and in a fifth to a TLS server whose
certificate is self-signed (the "not private" page: no try by itself, no
way through, and its "Try again" button tries the same server again).
Needs an X display (CTest runs under one), xdotool and openssl.
"""

import contextlib
import http.server
import os
import shutil
import ssl
import subprocess
import tempfile
import threading
import time
import unittest

from e2e_support import (Events, PageServer, Program, Windows, page_file, parse_suite_arguments,
                        run_suite, serve, visible_windows_of, wait_until, xdotool)

ARGS = None

UNREACHABLE_TITLE = "Cannot connect"
NOT_PRIVATE_TITLE = "Connection not private"
SERVER_ERROR_TITLE = "The server's own error page"
# The product's page appears as soon as the engine gives up (the first run
# on a fresh machine starts the engine slowly); a server that comes back is
# found within the longest delay between tries.
PAGE_TIMEOUT = 60
BACK_TIMEOUT = 90
# How long a try that should not happen is waited for.
QUIET_SECONDS = 8
# A name that never resolves (the reserved top-level domain).
UNRESOLVABLE_URL = "http://pavo-offline-suite.invalid/"


class TlsServer:
    """An HTTPS server on 127.0.0.1:<port> with a certificate made for this
    run and trusted by no one. Counts the connections it accepts and the
    requests that got through the handshake."""

    def __init__(self, port, folder):
        self.port = port
        self.lock = threading.Lock()
        self.connections = 0
        self.requests = 0
        key, certificate = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                        key, "-out", certificate, "-days", "1", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True, timeout=60)
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(certificate, key)
        self.httpd = None

    @property
    def origin(self):
        return f"https://127.0.0.1:{self.port}"

    def counts(self):
        with self.lock:
            return self.connections, self.requests

    def start(self):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                with server.lock:
                    server.requests += 1
                body = b"<!DOCTYPE html><title>Through the certificate</title>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        class Server(http.server.ThreadingHTTPServer):
            def get_request(self):
                connection, address = self.socket.accept()
                with server.lock:
                    server.connections += 1
                return connection, address

            def finish_request(self, request, client_address):
                try:
                    request = server.context.wrap_socket(request, server_side=True)
                except OSError:
                    return  # the client refused the certificate
                super().finish_request(request, client_address)

        self.httpd = serve(Server, self.port, Handler)

    def stop(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()


class Scenario:
    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="pavo-offline-")
        self.tls = TlsServer(ARGS.port + 1, self.folder)
        self.mode = "page"
        values = {"SERVER_ORIGIN": f"http://127.0.0.1:{ARGS.port}"}
        elsewhere = {"tls": self.tls.origin + "/", "unresolvable": UNRESOLVABLE_URL}

        def render(path):
            if path != "/":
                return None
            if self.mode == "server-error":
                return (500, *page_file(ARGS.pages, "server_error.html", values))
            if self.mode in elsewhere:
                return page_file(ARGS.pages, "elsewhere.html",
                                 {"TARGET_URL": elsewhere[self.mode]})
            return page_file(ARGS.pages, "start.html", values)

        self.server = PageServer(ARGS.port, render)
        self.windows = Windows(ARGS.window_tool)
        self.observed = {}

    def launch(self, name):
        self.server.reset()
        home = tempfile.mkdtemp(prefix=f"pavo-{name}-", dir=self.folder)
        events_path = os.path.join(home, "events.log")
        program = Program(ARGS.binary, name, ARGS.artifacts, home=home,
                          env={"GTK_MODULES": ARGS.module, "PAVO_E2E_EVENTS": events_path})
        return program, Events(events_path)

    def alive(self, program):
        def check():
            if not program.running():
                raise AssertionError(f"the program ended ({program.app.returncode})")
        return check

    def root_requests(self):
        with self.server.lock:
            return sum(1 for path in self.server.paths if path == "/")

    @contextlib.contextmanager
    def run_program(self, name, mode="page", server_up=True):
        """One run of the program with the server in `mode` (up from the
        start unless not `server_up`): yields the program, its events and its
        window; then records under `name` how many windows it had, whether
        the title stayed "Pavo" and its exit status once the window is
        closed, and stops the program and the server."""
        self.mode = mode
        if server_up:
            self.server.start()
        program, events = self.launch(f"offline-{name}")
        try:
            window = self.windows.wait()
            yield program, events, window
            self.observed[f"{name}_windows"] = len(visible_windows_of(program.pid))
            self.observed[f"{name}_title_kept"] = self.windows.exists("Pavo")
            self.windows.close()
            self.observed[f"{name}_exit"] = program.wait_for_exit()
        finally:
            program.stop()
            self.server.stop()

    def offline_at_start(self):
        with self.run_program("offline", server_up=False) as (program, events, _):
            events.wait(f"page-title {UNREACHABLE_TITLE}", PAGE_TIMEOUT)
            self.observed["offline_page_shown"] = True
            time.sleep(3)
            self.server.start()
            self.observed["offline_then_load"] = self.server.report(
                "load", BACK_TIMEOUT, alive=self.alive(program))

    def lost_mid_session(self):
        with self.run_program("mid") as (program, events, _):
            self.observed["mid_first_load"] = self.server.report("load", alive=self.alive(program))
            with self.server.lock:
                self.server.reports.pop("load", None)
            self.server.set_command("reload")
            self.server.report("reloading", alive=self.alive(program))
            self.server.stop()
            events.wait(f"page-title {UNREACHABLE_TITLE}", PAGE_TIMEOUT)
            self.observed["mid_page_shown"] = True
            self.server.set_command("")
            self.server.start()
            self.observed["mid_back"] = self.server.report("load", BACK_TIMEOUT,
                                                          alive=self.alive(program))

    def server_error(self):
        before = self.root_requests()
        with self.run_program("error", "server-error") as (_, events, _):
            events.wait(f"page-title {SERVER_ERROR_TITLE}", PAGE_TIMEOUT)
            time.sleep(QUIET_SECONDS)
            self.observed["error_requests"] = self.root_requests() - before
            self.observed["error_titles"] = [line for line in events.lines()
                                             if line.startswith("page-title")]

    def unresolvable(self):
        with self.run_program("unresolvable", "unresolvable") as (_, events, _):
            events.wait(f"page-title {UNREACHABLE_TITLE}", PAGE_TIMEOUT)
            self.observed["unresolvable_page_shown"] = True

    def certificate(self):
        self.tls.start()
        try:
            with self.run_program("tls", "tls") as (_, events, main):
                events.wait(f"page-title {NOT_PRIVATE_TITLE}", PAGE_TIMEOUT)
                time.sleep(1)
                before, _ = self.tls.counts()
                # Focus is a reason to try an unreachable server at once,
                # never a certificate.
                xdotool("windowfocus", str(int(main, 16)))
                time.sleep(QUIET_SECONDS)
                after, _ = self.tls.counts()
                self.observed["tls_connections_while_quiet"] = after - before
                # The page's only button, focused: the same server again.
                xdotool("key", "Return")
                self.observed["tls_try_again"] = wait_until(
                    lambda: True if self.tls.counts()[0] > after else None, PAGE_TIMEOUT,
                    "a connection from Try again")
                time.sleep(2)
                self.observed["tls_requests"] = self.tls.counts()[1]
                self.observed["tls_titles"] = [line for line in events.lines()
                                               if line.startswith("page-title")]
        finally:
            self.tls.stop()

    def run(self):
        try:
            self.offline_at_start()
            self.lost_mid_session()
            self.server_error()
            self.unresolvable()
            self.certificate()
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)
        return self.observed


class WindowComesBackWithoutTheNetwork(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.observed = Scenario().run()

    def assert_one_window_kept_and_closed(self, name):
        self.assertEqual(self.observed[f"{name}_windows"], 1)
        self.assertTrue(self.observed[f"{name}_title_kept"])
        self.assertEqual(self.observed[f"{name}_exit"], 0)

    def test_a_server_down_at_start_gets_the_page_and_loads_once_it_is_up(self):
        self.assertTrue(self.observed["offline_page_shown"])
        self.assertEqual(self.observed["offline_then_load"]["url"],
                         f"http://127.0.0.1:{ARGS.port}/")
        self.assert_one_window_kept_and_closed("offline")

    def test_a_server_lost_mid_session_comes_back_by_itself(self):
        self.assertEqual(self.observed["mid_first_load"]["url"], f"http://127.0.0.1:{ARGS.port}/")
        self.assertTrue(self.observed["mid_page_shown"])
        self.assertEqual(self.observed["mid_back"]["url"], f"http://127.0.0.1:{ARGS.port}/")
        self.assert_one_window_kept_and_closed("mid")

    def test_a_name_that_does_not_resolve_gets_the_page(self):
        self.assertTrue(self.observed["unresolvable_page_shown"])
        self.assert_one_window_kept_and_closed("unresolvable")

    def test_an_http_error_page_is_shown_as_sent_and_not_tried_again(self):
        self.assertEqual(self.observed["error_titles"], [f"page-title {SERVER_ERROR_TITLE}"])
        self.assertEqual(self.observed["error_requests"], 1)
        self.assert_one_window_kept_and_closed("error")

    def test_an_untrusted_certificate_gets_the_not_private_page_and_no_way_through(self):
        self.assertEqual(self.observed["tls_connections_while_quiet"], 0)
        self.assertTrue(self.observed["tls_try_again"])
        self.assertEqual(self.observed["tls_requests"], 0)
        titles = self.observed["tls_titles"]
        self.assertIn(f"page-title {NOT_PRIVATE_TITLE}", titles)
        self.assertNotIn("page-title Through the certificate", titles)
        self.assertNotIn(f"page-title {UNREACHABLE_TITLE}", titles)
        self.assert_one_window_kept_and_closed("tls")


def main():
    global ARGS
    ARGS, rest = parse_suite_arguments(module="the test module the program loads")
    run_suite(rest)


if __name__ == "__main__":
    main()
