#!/usr/bin/env python3
"""Start-up, memory and invocation rate of Pavo desktop, side by side with
Chromium in --app mode (what a Linux user would run instead).

For each program, several times over a fresh profile: process start to the
load event of the same local page, and the memory of the whole process tree
(resident and proportional set sizes) two seconds after that load. Then, in
Pavo only, the rate of refused invocations from that page: one at a time,
and with 100 in flight.

Uses a copy of the program whose start URL is the page server's (the
benchmarks' copy, pavo-desktop-bench, and the port compiled into it), and
Debian's chromium. A benchmark, not a test: it asserts nothing. Needs an X
display (`make bench` provides one).

  bench/startup_vs_chromium.py --program PATH --port PORT [--runs N] [--chromium PATH]
"""

import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import time

from invoke_bench_support import PageServer, argument_parser, descendants

REFUSED_COMMAND = "plugin:window|set_title"

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>bench</title></head>
<body><p>Start-up benchmark page.</p>
<script>
addEventListener('load', () => {
  const loaded = Date.now()
  fetch('/report/loaded', { method: 'POST', body: JSON.stringify({ loaded }) })
    .then(runInvocations)
})

async function runInvocations() {
  const internals = window.__SHELL_INTERNALS__
  if (!internals || (await (await fetch('/command')).text()) !== 'invoke') return
  const once = () => internals.invoke('%(command)s', { title: 'x' }).then(
    () => 'resolved', (error) => String(error))
  const first = await once()
  const sequential = async (count) => {
    const start = performance.now()
    for (let i = 0; i < count; i++) await once()
    return count / ((performance.now() - start) / 1000)
  }
  const inFlight = async (count, width) => {
    let started = 0
    const worker = async () => { while (started < count) { started++; await once() } }
    const start = performance.now()
    await Promise.all(Array.from({ length: width }, worker))
    return count / ((performance.now() - start) / 1000)
  }
  await sequential(200)  // warm-up
  const result = { answer: first, sequential: await sequential(3000),
                   inFlight100: await inFlight(10000, 100) }
  fetch('/report/invocations', { method: 'POST', body: JSON.stringify(result) })
}
</script></body></html>
""" % {"command": REFUSED_COMMAND}


def tree_memory_mib(root):
    """Resident and proportional set sizes of the process tree, in MiB."""
    rss = pss = 0
    count = 0
    for pid in [root, *descendants(root)]:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
            count += 1
        except OSError:
            continue
    return rss / 1024, pss / 1024, count


def run_once(command, env, server, want_invocations=False):
    server.reset()
    if want_invocations:
        server.set_command("invoke")
    started = time.time()
    app = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           start_new_session=True)
    try:
        loaded = server.report("loaded", 60)
        startup_ms = loaded["loaded"] - started * 1000
        time.sleep(2)
        rss, pss, processes = tree_memory_mib(app.pid)
        invocations = server.report("invocations", 120) if want_invocations else None
        return startup_ms, rss, pss, processes, invocations
    finally:
        os.killpg(app.pid, signal.SIGTERM)
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(app.pid, signal.SIGKILL)
            app.wait()


def pavo_command(path, profile, _url):
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(profile, "data"),
               XDG_CACHE_HOME=os.path.join(profile, "cache"),
               XDG_CONFIG_HOME=os.path.join(profile, "config"))
    return [path], env


def chromium_command(path, profile, url):
    command = [path, f"--app={url}", f"--user-data-dir={profile}", "--window-size=1280,832",
               "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--disable-default-apps",
               "--disable-domain-reliability", "--disable-client-side-phishing-detection",
               "--metrics-recording-only", "--password-store=basic"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium refuses to start as root otherwise
    return command, dict(os.environ)


def measure(name, make_command, path, runs, server):
    rows = []
    for run in range(runs + 1):  # the first run warms the disk cache and is dropped
        profile = tempfile.mkdtemp(prefix=f"pavo-bench-{name}-")
        try:
            command, env = make_command(path, profile, server.origin + "/")
            result = run_once(command, env, server)
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        if run > 0:
            rows.append(result)
    startup = statistics.median(row[0] for row in rows)
    rss = statistics.median(row[1] for row in rows)
    pss = statistics.median(row[2] for row in rows)
    processes = statistics.median(row[3] for row in rows)
    print(f"{name:9} start→load {startup:7.0f} ms (median of {runs}; "
          f"{min(r[0] for r in rows):.0f}–{max(r[0] for r in rows):.0f})   "
          f"RSS {rss:6.0f} MiB   PSS {pss:6.0f} MiB   processes {processes:.0f}")
    return startup, rss, pss


def main():
    parser = argument_parser("/tmp/pavo-startup-bench")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    args = parser.parse_args()
    if not os.path.exists(args.chromium):
        raise SystemExit(f"startup_vs_chromium: no chromium at {args.chromium} "
                         "(scripts/install-deps --test installs it)")

    server = PageServer(args.port, lambda path: ("text/html", PAGE.encode()) if path == "/" else None)
    server.start()
    try:
        pavo = measure("pavo", pavo_command, args.program, args.runs, server)
        chromium = measure("chromium", chromium_command, args.chromium, args.runs, server)
        print(f"pavo/chromium: start-up {pavo[0] / chromium[0]:.0%}, "
              f"RSS {pavo[1] / chromium[1]:.0%}, PSS {pavo[2] / chromium[2]:.0%}")

        profile = tempfile.mkdtemp(prefix="pavo-bench-ipc-")
        try:
            command, env = pavo_command(args.program, profile, None)
            invocations = run_once(command, env, server, want_invocations=True)[4]
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        print(f"refused invocations ({REFUSED_COMMAND} → {invocations['answer']!r}): "
              f"{invocations['sequential']:.0f}/s one at a time, "
              f"{invocations['inFlight100']:.0f}/s with 100 in flight")
    finally:
        server.stop()


if __name__ == "__main__":
    main()
