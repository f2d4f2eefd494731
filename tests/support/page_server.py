"""The local page server that stands in for the hosted application: the
end-to-end suites serve their pages with it, and so do the benchmarks. A
page reports to it with POST /report/<name> and asks for its next step with
GET /command.

Every wait is bounded.
"""

import http.server
import json
import os
import threading
import time

REPORT_TIMEOUT = 60


def wait_until(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value is not None:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out after {timeout} s waiting for {what}")


def serve(server_class, port, handler):
    """A `server_class` on 127.0.0.1:<port> with `handler`, serving on a
    thread of its own once the port is free."""

    def bind():
        try:
            return server_class(("127.0.0.1", port), handler)
        except OSError:
            return None  # another suite still holds the fixed port

    server = wait_until(bind, 20, f"port {port} to be free")
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class PageServer:
    """Serves the suite's pages on 127.0.0.1:<port> and collects the pages'
    reports (POST /report/<name> with a JSON body). GET /command answers the
    suite's current command; any other GET is asked of `render(path)`, which
    returns (content type, bytes), (status, content type, bytes) or None for
    a 404. A page that reports "failure" fails every wait for a report."""

    def __init__(self, port, render):
        self.port = port
        self.render = render
        self.lock = threading.Lock()
        self.reports = {}
        self.paths = []
        self.command = ""
        self.httpd = None

    @property
    def origin(self):
        return f"http://127.0.0.1:{self.port}"

    def reset(self):
        """Forgets the reports and the command, for the next program run."""
        with self.lock:
            self.reports, self.command = {}, ""

    def set_command(self, command):
        with self.lock:
            self.command = command

    def reports_now(self):
        with self.lock:
            return dict(self.reports)

    def report(self, name, timeout=REPORT_TIMEOUT, alive=None):
        """Waits for the report `name`; `alive()`, when given, is asked on
        every poll and raises to end the wait early (a program that died)."""

        def ready():
            if alive is not None:
                alive()
            with self.lock:
                if "failure" in self.reports:
                    raise AssertionError(f"the page failed: {self.reports['failure']}")
                return self.reports.get(name)

        return wait_until(ready, timeout, f"the page's '{name}' report")

    def requested(self, path):
        with self.lock:
            return path in self.paths

    def start(self):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def answer(self, status, content_type, body):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                # Pages of other origins (frames, the local origin) report too.
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                path = self.path.split("?")[0]
                with server.lock:
                    server.paths.append(path)
                    command = server.command
                if path == "/command":
                    self.answer(200, "text/plain", command.encode())
                    return
                rendered = server.render(path)
                if rendered is None:
                    self.answer(404, "text/plain", b"not found")
                elif len(rendered) == 3:
                    self.answer(*rendered)
                else:
                    self.answer(200, *rendered)

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                if self.path.startswith("/report/"):
                    with server.lock:
                        server.reports[self.path[len("/report/"):]] = json.loads(body or b"null")
                self.answer(200, "text/plain", b"")

        self.httpd = serve(http.server.ThreadingHTTPServer, self.port, Handler)

    def stop(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()


def page_file(pages, name, values):
    """A page of the suite with each {{KEY}} of `values` filled in."""
    with open(os.path.join(pages, name), encoding="utf-8") as page:
        text = page.read()
    for key, value in values.items():
        text = text.replace("{{" + key + "}}", str(value))
    kind = "text/javascript" if name.endswith(".js") else "text/html"
    return kind, text.encode()
