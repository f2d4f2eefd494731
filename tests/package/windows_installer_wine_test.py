#!/usr/bin/env python3
"""The Windows installer under Wine, in a private prefix: a silent install
puts the program folder, the Start-menu shortcut and the uninstall entry
in place for the user; the installed program starts (and, Wine having no
web view runtime, shows the missing-runtime dialog titled "Error");
installing over an older install replaces it in place; a silent uninstall removes
all it installed and keeps the user's web view profile, unless asked to
delete it.

Needs a display (CTest runs under scripts/with-display). Every Wine run is
bounded.
"""
import argparse
import filecmp
import glob
import os
import shutil
import subprocess
import sys
import time
import unittest

ARGS = None
WINE = "/usr/lib/wine/wine64"
SERVER = "/usr/lib/wine/wineserver"
IDENTIFIER = "app.pavo.desktop"
PRODUCT = "Pavo"
PROGRAM = "pavo-desktop.exe"
UNINSTALL_KEY = rf"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\{IDENTIFIER}"
WINDOW_SECONDS = 90


class Prefix:
    """A fresh Wine prefix under the work folder, one server at a time."""

    def __init__(self, folder):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        self.env = dict(os.environ, WINEPREFIX=folder, WINEARCH="win64", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        boot = self.run(["wineboot", "-i"], timeout=240)
        if boot.returncode != 0:
            raise AssertionError(f"Wine cannot start a prefix here: {boot.stdout}{boot.stderr}")
        # Without a window manager Wine waits on every hide and destroy
        # unless it draws its own frames.
        self.run(["reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N", "/f"])
        self.settle()
        self.local_app_data = self.unix_path(self.expand("%LOCALAPPDATA%"))
        self.app_data = self.unix_path(self.expand("%APPDATA%"))

    def run(self, args, timeout=120):
        return subprocess.run([WINE, *args], env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, errors="replace", timeout=timeout)

    def start(self, args):
        return subprocess.Popen([WINE, *args], env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def settle(self, timeout=180):
        """Waits until every process of the prefix has ended (the NSIS
        uninstaller, for one, runs on from a copy after its starter ends)."""
        subprocess.run([SERVER, "-w"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)

    def kill(self):
        subprocess.run([SERVER, "-k"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)

    def expand(self, variable):
        value = self.run(["cmd", "/c", "echo", variable]).stdout.strip()
        if ":" not in value:
            raise AssertionError(f"Wine did not expand {variable}: {value!r}")
        return value

    def unix_path(self, windows_path):
        drive, rest = windows_path.split(":", 1)
        self_drive = os.path.join(self.env["WINEPREFIX"], "drive_" + drive.lower())
        return os.path.join(self_drive, *[part for part in rest.split("\\") if part])

    def windows_path(self, unix_path):
        relative = os.path.relpath(unix_path, os.path.join(self.env["WINEPREFIX"], "drive_c"))
        return "C:\\" + relative.replace("/", "\\")

    def registry_values(self, key):
        result = self.run(["reg", "query", key])
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.splitlines():
            parts = line.split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = (parts[1], parts[2] if len(parts) == 3 else "")
        return values


def window_shown(name):
    return subprocess.run(["xwininfo", "-name", name], stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.25)
    return condition()


class WindowsInstallerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        setups = glob.glob(os.path.join(ARGS.dist, f"*_{ARGS.version}_x64-setup.exe"))
        if len(setups) != 1:
            raise AssertionError(f"expected one installer of {ARGS.version} in {ARGS.dist}, "
                                 f"found {setups}: run `make package`")
        cls.setup = setups[0]
        if not os.environ.get("DISPLAY"):
            raise AssertionError("no display: run under scripts/with-display")
        cls.prefix = Prefix(os.path.join(ARGS.work, "prefix"))
        cls.install_dir = os.path.join(cls.prefix.local_app_data, "Programs", PRODUCT)
        cls.shortcut = os.path.join(cls.prefix.app_data, "Microsoft", "Windows", "Start Menu",
                                    "Programs", f"{PRODUCT}.lnk")
        cls.profile = os.path.join(cls.prefix.local_app_data, IDENTIFIER)

    @classmethod
    def tearDownClass(cls):
        cls.prefix.kill()

    def older_setup(self):
        """An installer of the program folder plus a file that later
        versions no longer ship."""
        folder = os.path.join(ARGS.work, "older", "program")
        shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
        shutil.copytree(ARGS.program_folder, folder)
        with open(os.path.join(folder, "retired.txt"), "w") as retired:
            retired.write("shipped by an older version only")
        out = os.path.join(ARGS.work, "older", "dist")
        subprocess.run([ARGS.build_installer, "--build-dir", ARGS.build_dir, "--windows-dir",
                        os.path.dirname(ARGS.program_folder), "--program-folder", folder,
                        "--work", os.path.join(ARGS.work, "older", "lists"), "--out", out],
                       check=True, stdout=subprocess.DEVNULL, timeout=120)
        (setup,) = glob.glob(os.path.join(out, "*_x64-setup.exe"))
        return setup

    def install(self, setup=None):
        result = self.prefix.run([setup or self.setup, "/S"], timeout=180)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.prefix.settle()

    def uninstall(self, *options):
        uninstaller = self.prefix.windows_path(os.path.join(self.install_dir, "uninstall.exe"))
        result = self.prefix.run([uninstaller, "/S", *options], timeout=180)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.prefix.settle()

    def check_installed(self):
        # Every file of the program folder, byte for byte, and the uninstaller.
        for folder, _, files in os.walk(ARGS.program_folder):
            for name in files:
                source = os.path.join(folder, name)
                target = os.path.join(self.install_dir, os.path.relpath(source, ARGS.program_folder))
                self.assertTrue(os.path.isfile(target), target)
                self.assertTrue(filecmp.cmp(source, target, shallow=False), target)
        self.assertTrue(os.path.isfile(os.path.join(self.install_dir, "uninstall.exe")))

        self.assertTrue(os.path.isfile(self.shortcut), self.shortcut)
        with open(self.shortcut, "rb") as link:
            content = link.read()
        target = self.prefix.windows_path(os.path.join(self.install_dir, PROGRAM))
        self.assertTrue(PROGRAM.encode() in content or PROGRAM.encode("utf-16-le") in content,
                        "the shortcut does not name the installed program")

        values = self.prefix.registry_values(UNINSTALL_KEY)
        self.assertIsNotNone(values, f"no {UNINSTALL_KEY}")
        self.assertEqual(values["DisplayName"], ("REG_SZ", PRODUCT))
        self.assertEqual(values["DisplayVersion"], ("REG_SZ", ARGS.version))
        self.assertEqual(values["Publisher"][0], "REG_SZ")
        self.assertNotEqual(values["Publisher"][1], "")
        self.assertEqual(values["DisplayIcon"], ("REG_SZ", f'"{target}",0'))
        self.assertEqual(values["InstallLocation"], ("REG_SZ", self.prefix.windows_path(self.install_dir)))
        self.assertEqual(values["EstimatedSize"][0], "REG_DWORD")
        size_kib = int(values["EstimatedSize"][1], 16)
        program_kib = os.path.getsize(os.path.join(ARGS.program_folder, PROGRAM)) // 1024
        self.assertGreaterEqual(size_kib, program_kib)
        self.assertIn("uninstall.exe", values["UninstallString"][1])

    def check_removed(self):
        self.assertFalse(os.path.exists(self.install_dir), os.listdir(self.install_dir)
                         if os.path.isdir(self.install_dir) else "")
        self.assertFalse(os.path.exists(self.shortcut))
        self.assertIsNone(self.prefix.registry_values(UNINSTALL_KEY))

    def start_installed_program(self):
        self.assertFalse(window_shown("Error"))
        program = self.prefix.start([self.prefix.windows_path(os.path.join(self.install_dir, PROGRAM))])
        try:
            # Wine has no web view runtime: the main window, then the
            # missing-runtime dialog over it.
            self.assertTrue(wait_for(lambda: window_shown("Error"), WINDOW_SECONDS),
                            "the missing-runtime dialog did not appear")
            self.assertTrue(window_shown(PRODUCT), "the main window did not appear")
        finally:
            program.kill()
            program.wait(timeout=30)
            self.prefix.kill()
        self.assertTrue(wait_for(lambda: not window_shown("Error"), 30))

    def test_install_start_upgrade_uninstall(self):
        self.install()
        self.check_installed()
        self.start_installed_program()

        # The user's web view profile, as the program would leave it.
        os.makedirs(os.path.join(self.profile, "EBWebView"), exist_ok=True)
        marker = os.path.join(self.profile, "EBWebView", "Local State")
        with open(marker, "w") as state:
            state.write("{}")

        # Installing over an install replaces it in place: a file that only
        # the older install had goes, a file the user put there stays.
        self.install(self.older_setup())
        retired = os.path.join(self.install_dir, "retired.txt")
        self.assertTrue(os.path.isfile(retired))
        stray = os.path.join(self.install_dir, "stray.txt")
        with open(stray, "w") as extra:
            extra.write("not installed by the installer")
        self.install()
        self.check_installed()
        self.assertFalse(os.path.exists(retired), "a file of the older install remains")
        self.assertTrue(os.path.isfile(stray), "a file the installer did not install was removed")
        os.remove(stray)
        self.assertTrue(os.path.isfile(marker))

        self.uninstall()
        self.check_removed()
        self.assertTrue(os.path.isfile(marker), "the profile was removed")

        # Ticking the box (here: /DeleteProfile) removes the profile too.
        self.install()
        self.uninstall("/DeleteProfile")
        self.check_removed()
        self.assertFalse(os.path.exists(self.profile))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--dist", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--program-folder", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--build-installer", required=True, help="packaging/windows/build-installer")
    parser.add_argument("--build-dir", required=True, help="the Linux build (product facts)")
    ARGS, rest = parser.parse_known_args()
    ARGS.work = os.path.abspath(ARGS.work)
    os.makedirs(ARGS.work, exist_ok=True)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
