#!/usr/bin/env python3
"""The Debian package installed for real with apt: its files (program, menu
entry, icons at their sizes, AppStream metainfo) are in place and valid,
the installed program opens its window "Pavo" on the display, and removing
the package leaves nothing of it behind but the user's profile.

Needs root (or sudo) and a display (CTest runs under scripts/with-display).
Every wait is bounded.
"""
import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import unittest

ARGS = None
PACKAGE = "pavo-desktop"
IDENTIFIER = "app.pavo.desktop"
WINDOW_SECONDS = 60


def as_root(command):
    prefix = [] if os.geteuid() == 0 else ["sudo", "-n"]
    return subprocess.run(prefix + command, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=240,
                          env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def installed():
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], capture_output=True,
                            text=True)
    return result.returncode == 0 and "install ok installed" in result.stdout


def png_size(path):
    with open(path, "rb") as png:
        header = png.read(24)
    return struct.unpack(">II", header[16:24])


def window_shown(name):
    return subprocess.run(["xwininfo", "-name", name], stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


class DebianPackageTest(unittest.TestCase):
    def test_install_run_remove(self):
        self.assertTrue(os.path.isfile(ARGS.deb), f"{ARGS.deb} is missing: run `make package`")
        if installed():
            self.assertEqual(as_root(["apt-get", "remove", "-y", PACKAGE]).returncode, 0)

        result = as_root(["apt-get", "install", "-y", "--no-install-recommends",
                          os.path.abspath(ARGS.deb)])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        try:
            self.assertTrue(installed())
            # The web processes' sandbox tools come with the package.
            depends = subprocess.run(["dpkg-query", "-W", "-f=${Depends}", PACKAGE],
                                     capture_output=True, text=True, check=True).stdout
            for tool in ("bubblewrap", "xdg-dbus-proxy"):
                self.assertIn(tool, [entry.split()[0] for entry in depends.split(", ")])
            files = subprocess.run(["dpkg-query", "-L", PACKAGE], capture_output=True, text=True,
                                   check=True).stdout.split()
            owned_files = [path for path in files if os.path.isfile(path)]
            self.check_files(owned_files)
            profile = self.run_installed_program()
        finally:
            result = as_root(["apt-get", "remove", "-y", PACKAGE])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

        self.assertFalse(installed())
        left = [path for path in owned_files if os.path.exists(path)]
        self.assertEqual(left, [], "files of the removed package remain")
        # The profile belongs to the user and stays.
        self.assertTrue(os.path.isdir(profile), profile)

    def check_files(self, files):
        program = f"/usr/bin/{PACKAGE}"
        self.assertIn(program, files)
        self.assertTrue(os.access(program, os.X_OK))

        desktop = f"/usr/share/applications/{IDENTIFIER}.desktop"
        self.assertIn(desktop, files)
        result = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(desktop, encoding="utf-8") as entry:
            lines = entry.read().splitlines()
        for line in ("Name=Pavo", f"Exec={PACKAGE}", f"Icon={IDENTIFIER}", "Type=Application"):
            self.assertIn(line, lines)

        metainfo = f"/usr/share/metainfo/{IDENTIFIER}.metainfo.xml"
        self.assertIn(metainfo, files)
        result = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

        # Every PNG icon of icons/ is installed once, in the folder of its size.
        icons = {path for path in files if path.startswith("/usr/share/icons/hicolor/")}
        expected = set()
        for name in sorted(os.listdir(ARGS.icons)):
            if not name.endswith(".png"):
                continue
            width, _ = png_size(os.path.join(ARGS.icons, name))
            folder = f"{width // 2}x{width // 2}@2" if name.endswith("@2x.png") else f"{width}x{width}"
            expected.add(f"/usr/share/icons/hicolor/{folder}/apps/{IDENTIFIER}.png")
        self.assertEqual(icons, expected)
        for icon in icons:
            folder = icon.split("/")[5]
            side = int(folder.split("x")[0]) * (2 if folder.endswith("@2") else 1)
            self.assertEqual(png_size(icon), (side, side), icon)

        self.assertIn(f"/usr/share/doc/{PACKAGE}/copyright", files)

    def run_installed_program(self):
        """Starts /usr/bin/pavo-desktop with a scratch home until its window
        shows; returns the profile folder it made."""
        self.assertTrue(os.environ.get("DISPLAY"), "no display: run under scripts/with-display")
        home = os.path.join(ARGS.work, "home")
        shutil.rmtree(home, ignore_errors=True)
        os.makedirs(home)
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"))
        self.assertFalse(window_shown("Pavo"), "a window named Pavo is already open")
        program = subprocess.Popen([f"/usr/bin/{PACKAGE}"], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + WINDOW_SECONDS
            while not window_shown("Pavo") and program.poll() is None and time.monotonic() < deadline:
                time.sleep(0.2)
            self.assertIsNone(program.poll(), "the installed program ended early")
            self.assertTrue(window_shown("Pavo"), "no window named Pavo appeared")
            # The web view makes its profile folder as it starts up.
            profile = os.path.join(home, "data", IDENTIFIER)
            deadline = time.monotonic() + WINDOW_SECONDS
            while not os.path.isdir(profile) and time.monotonic() < deadline:
                time.sleep(0.2)
            self.assertTrue(os.path.isdir(profile), f"the program made no profile at {profile}")
        finally:
            program.send_signal(signal.SIGTERM)
            try:
                program.wait(timeout=30)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait(timeout=10)
        return profile


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True)
    parser.add_argument("--icons", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.work = os.path.abspath(ARGS.work)
    os.makedirs(ARGS.work, exist_ok=True)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
