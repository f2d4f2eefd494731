"""A program's processes, read from /proc: its descendants, its web
processes, their state and CPU time. The end-to-end suites and the
benchmarks take them from here."""

import os

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
WEB_PROCESS = b"WebKitWebProcess"


def stat_fields(pid):
    """The fields of /proc/<pid>/stat after the command name (which is in
    parentheses and may hold spaces): state first, then the parent's pid.
    None once the process has gone."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8", errors="replace") as stat:
            return stat.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None


def descendants(root):
    """The pids of every descendant of `root` (not `root` itself)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        fields = stat_fields(entry)
        if fields is not None:
            children.setdefault(int(fields[1]), []).append(int(entry))
    found, pending = [], [root]
    while pending:
        for child in children.get(pending.pop(), []):
            found.append(child)
            pending.append(child)
    return found


def executable_name(pid):
    """The file name of the program `pid` runs (its first argument), or
    None once it has gone."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return os.path.basename(cmdline.read().split(b"\0")[0])
    except OSError:
        return None


def web_processes(root):
    """The WebKit web processes among the descendants of `root`."""
    return [pid for pid in descendants(root) if executable_name(pid) == WEB_PROCESS]


def running(pid):
    """Whether `pid` runs (a zombie, killed and not yet reaped, does not)."""
    fields = stat_fields(pid)
    return fields is not None and fields[0] != "Z"


def cpu_seconds(pid):
    """User and system CPU time of one process, or 0 once it has gone."""
    fields = stat_fields(pid)
    if fields is None:
        return 0.0
    # utime and stime are the 14th and 15th fields; the text after the
    # name starts at the 3rd.
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
