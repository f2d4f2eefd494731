#!/usr/bin/env python3
"""The real program, pavo-desktop.exe, under Wine.

Without a runtime the program shows its window and the missing-runtime
notice, then ends through the fail-fast path; without Microsoft's loader
beside it, the incomplete-installation notice and the same ending. With the
runtime stand-in installed in the prefix as a user's machine has a runtime
(the loader's installed-runtime search, or the policy that names a folder
for the program), entered through Microsoft's loader (WebView2Loader.dll
beside the program), its whole conversation with the runtime is recorded and
checked: options, settings, scripts, filters, the first navigation and the
answers to intercepted requests and posted messages. Every Wine run is
bounded.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None
START_ARGUMENTS = ("--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection"
                   " --autoplay-policy=no-user-gesture-required")
# The message channel script as both hosts render it from the core's
# template, with this runtime's post function, and as the stand-in logs it.
_TEMPLATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "bridge",
                         "scripts", "message_channel.js")
with open(_TEMPLATE, encoding="utf-8") as _file:
    _CHANNEL = _file.read().replace("__RAW_post_message_function__", "window.chrome.webview.postMessage")
MESSAGE_CHANNEL_LINE = ("webview.AddScriptToExecuteOnDocumentCreated length=" + str(len(_CHANNEL)) + " "
                        + _CHANNEL.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r"))
REFUSAL = '"Command plugin:window|set_title not allowed by ACL"'
RUN_SECONDS = 90


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Wine:
    """A Wine prefix and display for the suite; private ones are removed after."""

    def __init__(self, wine):
        self.wine = wine
        self.owned_prefix = None
        self.display = None
        env = dict(os.environ, WINEDEBUG="-all")
        if "WINEPREFIX" not in env:
            self.owned_prefix = tempfile.mkdtemp(prefix="pavo-wine-")
            env["WINEPREFIX"] = self.owned_prefix
        if not env.get("DISPLAY"):
            for number in range(90, 100):
                if not os.path.exists(f"/tmp/.X11-unix/X{number}"):
                    self.display = subprocess.Popen(
                        ["Xvfb", f":{number}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    env["DISPLAY"] = f":{number}"
                    time.sleep(1)
                    break
        self.env = env
        server = os.path.join(os.path.dirname(wine), "wineserver")
        self.server = server if os.path.exists(server) else "wineserver"
        # A persistent server that holds none of the test runner's pipes.
        subprocess.run([self.server, "-p"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        subprocess.run([wine, "wineboot", "-i"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    def start(self, program, args=(), extra_env=None, output=None):
        env = dict(self.env, **(extra_env or {}))
        return subprocess.Popen([self.wine, program, *args], env=env, stdin=subprocess.DEVNULL,
                                stdout=output or subprocess.DEVNULL, stderr=subprocess.STDOUT)

    def close(self):
        if self.owned_prefix:
            subprocess.run([self.server, "-k"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
            shutil.rmtree(self.owned_prefix, ignore_errors=True)
        if self.display:
            self.display.terminate()
            self.display.wait(timeout=10)


# The stable channel's key. The loader reads only its value EBWebView: the
# runtime's version folder, without a trailing backslash.
CLIENT_STATE = r"Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
INSTALLED_KEYS = {
    "user": "HKCU\\" + CLIENT_STATE,
    # The machine-wide registration is read in the 32-bit view only.
    "machine": "HKLM\\" + CLIENT_STATE.replace("Software\\", "SOFTWARE\\WOW6432Node\\", 1),
}
POLICY_KEY = r"HKLM\SOFTWARE\Policies\Microsoft\Edge\WebView2\BrowserExecutableFolder"


def wait(process, seconds=RUN_SECONDS):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=10)
        raise


def reg(*args):
    return subprocess.run([WINE.wine, "reg", *args], env=WINE.env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60).returncode


def uninstall_runtimes():
    """Takes every registration of a runtime out of the prefix."""
    for key in INSTALLED_KEYS.values():
        reg("delete", key, "/v", "EBWebView", "/f")
    reg("delete", POLICY_KEY, "/f")


def install_runtime(version_folder, road="user"):
    """Registers `version_folder` (it holds EBWebView\\x64\\EmbeddedBrowserWebView.dll)
    as the installed runtime ("user", "machine") or, "policy", as the folder the
    machine's policy names for the program; every other registration goes."""
    uninstall_runtimes()
    if road == "policy":
        name, key = os.path.basename(ARGS.program), POLICY_KEY
    else:
        name, key = "EBWebView", INSTALLED_KEYS[road]
    status = reg("add", key, "/v", name, "/t", "REG_SZ", "/d", windows_path(version_folder), "/f")
    assert status == 0, f"reg add {key} failed with {status}"


def second_standin(folder):
    """A copy of the stand-in in a version folder of its own under `folder`."""
    copy = os.path.join(folder, "second", os.path.basename(ARGS.runtime))
    shutil.copytree(ARGS.runtime, copy)
    return copy


def run_standin_script(folder, script_path, extra_env=None, road="user", runtime=None):
    """Runs the program on the runtime stand-in, installed by `road`, with a script
    of page events; returns its exit status, the stand-in's log lines and the
    program's output lines."""
    log_path = os.path.join(folder, "log.txt")
    output_path = os.path.join(folder, "output.txt")
    install_runtime(runtime or ARGS.runtime, road)
    with open(output_path, "wb") as output:
        program = WINE.start(ARGS.program, output=output, extra_env=dict({
            "PAVO_STANDIN_LOG": windows_path(log_path),
            "PAVO_STANDIN_SCRIPT": windows_path(script_path),
        }, **(extra_env or {})))
        status = wait(program)
    with open(log_path, encoding="utf-8", errors="replace") as log:
        lines = log.read().splitlines()
    with open(output_path, encoding="utf-8", errors="replace") as output:
        return status, lines, output.read().splitlines()


WINE = None


class MissingRuntimeTest(unittest.TestCase):
    URL = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/"
    MISSING = ("Could not find the WebView2 Runtime.\\n\\nMake sure it is installed or download it "
               f"from <A href=\"{URL}\">{URL}</A>\\n\\nYou may have it installed on another user "
               "account, but it is not available for this one.\\n")
    INCOMPLETE = ("Pavo's installation is incomplete: WebView2Loader.dll is missing from its folder "
                  "or cannot be loaded.\\n\\nRepair or reinstall Pavo.\\n")

    def setUp(self):
        uninstall_runtimes()

    def test_notice_over_the_window_then_fail_fast(self):
        with tempfile.TemporaryDirectory() as folder:
            # No runtime registered; the variable's folder is not searched by
            # the (elevated, under Wine) program.
            lines, output = self.expect_notice(
                folder, ARGS.program, {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": windows_path(ARGS.runtime)},
                self.MISSING)
            self.assertIn("main window shown", lines)
            self.assertTrue([l for l in output if l.endswith("Failed to setup app: could not find the "
                                                             "WebView2 runtime")], output)

    def test_window_closed_while_the_notice_is_up_still_ends_fatally(self):
        with tempfile.TemporaryDirectory() as folder:
            lines, _ = self.expect_notice(folder, ARGS.program, {}, self.MISSING, close_main=True)
            self.assertIn("main window closed", lines)

    def test_without_the_loader_beside_the_program(self):
        with tempfile.TemporaryDirectory() as folder:
            # The program alone in a folder, with the runtime installed: the
            # loader is looked for beside the program only.
            install_runtime(ARGS.runtime)
            program = os.path.join(folder, os.path.basename(ARGS.program))
            shutil.copy(ARGS.program, program)
            self.assertTrue(os.path.exists(os.path.join(os.path.dirname(ARGS.program), "WebView2Loader.dll")))
            self.assertFalse(os.path.exists(os.path.join(folder, "WebView2Loader.dll")))
            self.expect_notice(folder, program, {}, self.INCOMPLETE)

    def test_with_a_loader_that_cannot_be_loaded(self):
        with tempfile.TemporaryDirectory() as folder:
            install_runtime(ARGS.runtime)
            program = os.path.join(folder, os.path.basename(ARGS.program))
            shutil.copy(ARGS.program, program)
            with open(os.path.join(folder, "WebView2Loader.dll"), "wb") as damaged:
                damaged.write(b"MZ" + b"\0" * 62)
            self.expect_notice(folder, program, {}, self.INCOMPLETE)

    def expect_notice(self, folder, program_path, extra_env, text, close_main=False):
        """Runs the program until the notice is closed; checks the notice and the
        fail-fast ending; returns the probe's and the program's lines."""
        output_path = os.path.join(folder, "probe.txt")
        program_output_path = os.path.join(folder, "program.txt")
        with open(program_output_path, "wb") as program_output:
            program = WINE.start(program_path, extra_env=extra_env, output=program_output)
            with open(output_path, "wb") as output:
                probe = WINE.start(ARGS.probe, ["60", "close-main"] if close_main else ["60"],
                                   output=output)
                probe_status = wait(probe)
            status = wait(program, 30)
        with open(output_path, encoding="utf-8", errors="replace") as output:
            lines = output.read().splitlines()
        with open(program_output_path, encoding="utf-8", errors="replace") as output:
            program_lines = output.read().splitlines()
        self.assertEqual(probe_status, 0, lines)
        self.assertEqual(lines[-1], "closed")
        children = [line for line in lines if line.startswith("child ")]
        texts = [line.split(" ", 2)[2] if line.count(" ") >= 2 else "" for line in children]
        self.assertIn(text, texts)
        buttons = [line.split(" ", 2)[2] for line in children if line.startswith("child Button ")]
        self.assertEqual(len(buttons), 1, children)
        self.assertIn(buttons[0], ("OK", "&OK"))
        # Fail-fast reaches the shell as 9 (0xC0000409 to a Windows parent).
        self.assertIn(status, (9, 0xC0000409), program_lines)
        return lines, program_lines


class StandinTest(unittest.TestCase):
    log = []

    @classmethod
    def setUpClass(cls):
        folder = tempfile.mkdtemp(prefix="pavo-standin-")
        cls.folder = folder
        script_path = os.path.join(folder, "script.txt")
        with open(script_path, "w", encoding="utf-8") as script:
            script.write("\n".join([
                "# A remote page invokes a refused command over the invoke endpoint.",
                "request OPTIONS http://ipc.localhost/plugin%3Awindow%7Cset_title",
                "header Origin: https://app.pavo.example",
                "send",
                "request POST http://ipc.localhost/plugin%3Awindow%7Cset_title",
                "header Origin: https://app.pavo.example",
                "header Content-Type: application/json",
                "header Shell-Callback: 11",
                "header Shell-Error: 12",
                "header Shell-Invoke-Key: ${KEY}",
                'body {"title":"x"}',
                "send",
                "# ... and over the message channel.",
                'message https://app.pavo.example/ {"cmd":"plugin:window|set_title","callback":21,'
                '"error":22,"options":{"customProtocolIpcBlocked":true},"payload":{"title":"x"},'
                '"__SHELL_INVOKE_KEY__":"${KEY}"}',
                "# A document posts as it is left for another at the same URL: its answer",
                "# finds its document gone.",
                'leave https://app.pavo.example/ https://app.pavo.example/ {"cmd":"plugin:window|set_title",'
                '"callback":41,"error":42,"options":{"customProtocolIpcBlocked":true},"payload":{},'
                '"__SHELL_INVOKE_KEY__":"${KEY}"}',
                "# A frame of another origin posts the same message.",
                'framemessage https://frame.example/ {"cmd":"plugin:window|set_title","callback":31,'
                '"error":32,"options":{"customProtocolIpcBlocked":true},"payload":{"title":"x"},'
                '"__SHELL_INVOKE_KEY__":"${KEY}"}',
                "request GET http://shell.localhost/index.html?x=1",
                "send",
                "request GET https://shell.localhost/",
                "send",
                "newwindow https://elsewhere.example/",
                "navigate https://elsewhere.example/",
                "fullscreen on",
                "root",
                "fullscreen off",
                "root",
                "focus",
                "close",
                "exit 0",
                "",
            ]))
        # A user's variable names another runtime; the program, elevated
        # under Wine, is not led by it.
        cls.status, cls.log, _ = run_standin_script(folder, script_path, {
            "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": windows_path(second_standin(folder))})

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def index(self, line, start=0):
        for i in range(start, len(self.log)):
            if self.log[i] == line or (line.endswith("*") and self.log[i].startswith(line[:-1])):
                return i
        self.fail(f"{line!r} not in the log after line {start}:\n" + "\n".join(l[:160] for l in self.log))

    def block(self, first_line):
        """The lines recorded for one event, up to the next event."""
        start = self.index(first_line)
        end = start + 1
        while end < len(self.log) and not self.log[end].startswith(("event.", "exit")):
            end += 1
        return self.log[start:end]

    def test_runs_to_the_end(self):
        self.assertEqual(self.status, 0, "\n".join(self.log[-20:]))
        self.assertEqual(self.log[-1], "exit 0")

    def test_the_installed_runtime_is_entered_not_the_variables(self):
        self.assertEqual(self.log[self.index("loader.library *")],
                         "loader.library " + windows_path(ARGS.runtime) +
                         "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll")

    def test_environment_arguments_folder_and_options(self):
        entry = self.log[self.index("loader.entry *")]
        self.assertRegex(entry, r"^loader\.entry check_running_instance=1 runtime_kind=0 "
                                r"user_data_folder=C:\\users\\[^\\]+\\AppData\\Local\\app\.pavo\.desktop$")
        arguments = self.log[self.index("options.AdditionalBrowserArguments=*")].split("=", 1)[1]
        self.assertEqual(arguments, START_ARGUMENTS)
        self.assertEqual(len(arguments), 105)
        self.assertRegex(self.log[self.index("options.Language=*")], r"^options\.Language=[a-z]{2,3}(-[A-Za-z]+)*$")
        for line in ["options.TargetCompatibleBrowserVersion=143.0.3650.58",
                     "options.AllowSingleSignOnUsingOSPrimaryAccount=0",
                     "options2.ExclusiveUserDataFolderAccess=0",
                     "options3.IsCustomCrashReportingEnabled=0",
                     "options4.CustomSchemeRegistrations=0",
                     "options5.EnableTrackingPrevention=1",
                     "options6.AreBrowserExtensionsEnabled=0",
                     "options7.ChannelSearchKind=0",
                     "options7.ReleaseChannels=15",
                     "options8.ScrollBarStyle=0"]:
            with self.subTest(line=line):
                self.index(line)

    def test_controller_settings_and_subscriptions_in_order(self):
        expected = [
            "controller_options.put_IsInPrivateModeEnabled 0",
            "environment.CreateCoreWebView2ControllerWithOptions parent=Pavo Webview Container private=0",
            "profile.put_PreferredColorScheme 1",
            "settings.put_IsStatusBarEnabled 0",
            "settings.put_AreDefaultContextMenusEnabled 1",
            "settings.put_AreDevToolsEnabled 0",
            "settings.put_IsZoomControlEnabled 0",
            "settings.put_IsPinchZoomEnabled 0",
            "settings.put_IsScriptEnabled 1",
            "settings.put_IsGeneralAutofillEnabled 1",
            "settings.put_IsSwipeNavigationEnabled 0",
            "settings.put_IsNonClientRegionSupportEnabled 1",
            "webview.add_WindowCloseRequested",
            "webview.add_NavigationStarting",
            "webview.add_NewWindowRequested",
            "webview.add_SourceChanged",
            "webview.add_ContentLoading",
            "controller.put_Bounds 0 0 1280 832",
            MESSAGE_CHANNEL_LINE,
            "webview.add_WebMessageReceived",
            "webview.AddWebResourceRequestedFilterWithRequestSourceKinds http://ipc.* 0 -1",
            "webview.AddWebResourceRequestedFilterWithRequestSourceKinds http://shell.* 0 -1",
            "webview.add_WebResourceRequested",
            "webview.Navigate " + ARGS.start_url,
            "controller.put_IsVisible 1",
            "controller.MoveFocus 0",
            "controller.put_AllowExternalDrop 0",
            "controller.add_GotFocus",
            "controller.add_LostFocus",
            "webview.add_ContainsFullScreenElementChanged",
            "webview.add_ProcessFailed",
            "environment.add_BrowserProcessExited",
        ]
        at = 0
        for line in expected:
            with self.subTest(line=line):
                at = self.index(line, at) + 1
        # Settings the host leaves alone.
        self.assertFalse([l for l in self.log if "AreBrowserAcceleratorKeysEnabled" in l or "UserAgent" in l])

    def test_scripts_message_channel_first_then_page_scripts(self):
        scripts = [l for l in self.log if l.startswith("webview.AddScriptToExecuteOnDocumentCreated ")]
        self.assertEqual(scripts[0], MESSAGE_CHANNEL_LINE)
        # Internals, invoke, metadata, the bundle and the three family scripts.
        self.assertEqual(len(scripts), 8)
        self.assertIn("__SHELL_INTERNALS__", scripts[1])
        self.assertIn("Shell-Invoke-Key", scripts[2])
        self.assertIn("metadata", scripts[3])
        for family in scripts[5:]:
            self.assertIn(" (function () { ", family + " ")
        # Every script is registered before the first navigation, which is the only one.
        navigations = [i for i, l in enumerate(self.log) if l.startswith("webview.Navigate ")]
        self.assertEqual(len(navigations), 1)
        self.assertLess(self.log.index(scripts[-1]), navigations[0])

    def test_invoke_endpoint_answers(self):
        preflight = self.block("event.WebResourceRequested OPTIONS http://ipc.localhost/*")
        self.assertIn("args.GetDeferral", preflight)
        self.assertIn("response status=200 reason=OK", preflight)
        self.assertIn("response.header Access-Control-Allow-Headers: *", preflight)
        self.assertIn("response.header Access-Control-Allow-Origin: *", preflight)

        refused = self.block("event.WebResourceRequested POST http://ipc.localhost/*")
        self.assertIn("deferral.Complete", refused)
        self.assertIn("response status=200 reason=OK", refused)
        headers = [l for l in refused if l.startswith("response.header ")]
        self.assertEqual(headers, ["response.header Shell-Response: error",
                                   "response.header Content-Type: application/json",
                                   "response.header Access-Control-Allow-Origin: *",
                                   "response.header Access-Control-Expose-Headers: Shell-Response"])
        self.assertIn("response.body " + REFUSAL, refused)

    def test_posted_message_answer(self):
        self.assertIn("webview.ExecuteScript window.__SHELL_INTERNALS__.runCallback(22, " + REFUSAL + ")",
                      self.block("event.WebMessageReceived"))

    def test_an_answer_never_reaches_the_next_document(self):
        self.assertIn("event.ContentLoading", self.log)
        self.assertFalse([l for l in self.log if "runCallback(42," in l or "runCallback(41," in l])

    def test_only_the_top_level_document_posts_messages(self):
        # The host judges a message by the document the runtime names as its
        # source, which is the top-level one as long as no frame is opted in.
        self.assertNotIn("webview.add_FrameCreated", self.log)
        self.assertEqual(self.block("event.FrameWebMessage dropped"), ["event.FrameWebMessage dropped"])

    def test_local_origin_is_served_with_the_pages_origin(self):
        local = self.block("event.WebResourceRequested GET http://shell.localhost/index.html?x=1")
        self.assertIn("deferral.Complete", local)
        self.assertIn("response.header Access-Control-Allow-Origin: https://app.pavo.example", local)
        # The other scheme is not the web view's: the runtime keeps it.
        self.assertIn("request not intercepted", self.block("event.WebResourceRequested GET https://shell.localhost/"))

    def test_new_windows_navigation_full_screen_focus_and_close(self):
        self.assertIn("newwindow.put_Handled 1", self.block("event.NewWindowRequested *"))
        self.assertNotIn("newwindow.put_NewWindow", self.log)
        self.assertNotIn("navigation.put_Cancel 1", self.block("event.NavigationStarting *"))
        # A full-screen element takes the window's title bar away, and its end gives it back.
        self.assertIn("root.caption 0", self.block("event.ContainsFullScreenElementChanged on"))
        self.assertIn("root.caption 1", self.block("event.ContainsFullScreenElementChanged off"))
        self.index("event.GotFocus")
        # window.close() takes the web view away; the program goes on to its end.
        self.assertIn("controller.Close", self.block("event.WindowCloseRequested"))


class NotedRun(unittest.TestCase):
    """A suite over one scripted run in `folder`, its script marking steps
    with "log <step>" lines."""

    folder = None
    log = []

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def between(self, first, last):
        start = self.log.index("note " + first)
        return self.log[start:self.log.index("note " + last, start)]


class ProcessFailureTest(NotedRun):
    """The runtime's process failures, each kind raised by the stand-in, and what
    the host does: reload the main frame's renderer, create the web view again
    after the browser process, nothing for the runtime's own processes, the
    error page once the guard trips, and the Wait/Reload question."""

    # The runtime's numbers: kinds, and a renderer's reason.
    BROWSER, RENDERER, UNRESPONSIVE, FRAME, UTILITY, GPU = 0, 1, 2, 3, 4, 6
    OUT_OF_MEMORY = 5
    # What one creation registers, in order: each registration call.
    REGISTRATIONS = ("loader.entry", "environment.", "controller_options.", "profile.put_",
                     "settings.put_", "webview.add_", "webview.AddScriptToExecuteOnDocumentCreated",
                     "webview.AddWebResourceRequestedFilter", "controller.add_",
                     "controller.put_IsVisible", "controller.put_AllowExternalDrop",
                     "webview.Navigate", "webview.NavigateToString")

    @classmethod
    def setUpClass(cls):
        folder = tempfile.mkdtemp(prefix="pavo-process-failure-")
        cls.folder = folder
        cls.SHOWN, cls.DOWNLOAD = ARGS.start_url + "inbox", ARGS.start_url + "export.zip"
        script_path = os.path.join(folder, "script.txt")
        lines = [
            # The page moves on, then starts a navigation that never commits
            # (a download): what it shows is the first.
            "log navigations", f"navigate {cls.SHOWN}", f"startnavigation {cls.DOWNLOAD}",
            "log renderer", f"processfailed {cls.RENDERER} 3",
            "log renderer-out-of-memory", f"processfailed {cls.RENDERER} {cls.OUT_OF_MEMORY}",
            "log engine-own", f"processfailed {cls.FRAME}", f"processfailed {cls.GPU}",
            f"processfailed {cls.UTILITY}",
            "log browser", f"processfailed {cls.BROWSER}", "browserexited failed", "awaitrecreated",
            "log guard", f"processfailed {cls.RENDERER} 3",
            "log browser-after-guard", f"processfailed {cls.BROWSER}", "browserexited failed",
            "awaitrecreated",
            "log unresponsive", f"processfailed {cls.UNRESPONSIVE}", "awaitreload",
            "log done", "exit 0", "",
        ]
        with open(script_path, "w", encoding="utf-8") as script:
            script.write("\n".join(lines))
        probe_path = os.path.join(folder, "probe.txt")
        with open(probe_path, "wb") as probe_output:
            probe = WINE.start(ARGS.probe, ["80", "Pavo", "Reload"], output=probe_output)
            try:
                cls.status, cls.log, cls.stderr = run_standin_script(folder, script_path)
            finally:
                cls.probe_status = wait(probe, 60)
        with open(probe_path, encoding="utf-8", errors="replace") as probe_output:
            cls.probe = probe_output.read().splitlines()

    def registrations(self, lines):
        # The old environment's release is the host letting go, not a call.
        return [l for l in lines if l.startswith(self.REGISTRATIONS)
                and not l.startswith("environment.CreateWebResourceResponse")
                and l != "environment.released"]

    def failure_lines(self):
        return [l for l in self.stderr if l.startswith("web engine failure: ")]

    def test_survives_to_the_end(self):
        self.assertEqual(self.status, 0, "\n".join(l[:160] for l in self.log[-30:]))
        self.assertEqual(self.log[-1], "exit 0")

    def test_a_renderer_that_exited_is_reloaded(self):
        for first, last in (("renderer", "renderer-out-of-memory"),
                            ("renderer-out-of-memory", "engine-own")):
            with self.subTest(first):
                block = self.between(first, last)
                self.assertEqual([l for l in block if l.startswith("webview.")], ["webview.Reload"])

    def test_the_runtimes_own_processes_get_a_line_only(self):
        block = self.between("engine-own", "browser")
        self.assertFalse([l for l in block if l.startswith(("webview.", "controller.", "environment."))],
                         block)

    def test_the_browser_process_gone_creates_the_web_view_again_with_every_registration(self):
        block = self.between("browser", "guard")
        closed = block.index("controller.Close")
        first_creation = self.registrations(self.log[:self.log.index("note renderer")])
        again = self.registrations(block[closed:])
        # The same calls in the same order, but one navigation, to the
        # document it showed, not to the start URL or the uncommitted download.
        self.assertEqual([l for l in again if not l.startswith("webview.Navigate")],
                         [l for l in first_creation if not l.startswith("webview.Navigate")])
        self.assertEqual([l for l in again if l.startswith("webview.Navigate")],
                         ["webview.Navigate " + self.SHOWN])

    def test_the_guard_shows_the_error_page_instead_of_reloading(self):
        block = self.between("guard", "browser-after-guard")
        self.assertNotIn("webview.Reload", block)
        pages = [l for l in block if l.startswith("webview.NavigateToString ")]
        self.assertEqual(len(pages), 1, block)
        self.assertIn("This page stopped working", pages[0])
        self.assertIn(self.SHOWN, pages[0])
        # After the guard the web view is still created again, but shows the error page.
        after = self.registrations(self.between("browser-after-guard", "unresponsive"))
        self.assertFalse([l for l in after if l.startswith("webview.Navigate ")])
        self.assertEqual(len([l for l in after if l.startswith("webview.NavigateToString ")]), 1)

    def test_an_unresponsive_renderer_asks_and_reload_reloads(self):
        self.assertEqual(self.probe_status, 0, self.probe)
        self.assertIn("child Button Wait", self.probe)
        self.assertIn("child Button Reload", self.probe)
        self.assertIn("webview.Reload", self.between("unresponsive", "done"))

    def test_each_failure_writes_one_line(self):
        view = 'web engine failure: web view "main": '
        self.assertEqual(self.failure_lines(), [
            view + "the web process crashed; reloading",
            view + "the web process exceeded its memory limit; reloading",
            view + "a frame's web process exited; left to the engine",
            view + "the GPU process exited; left to the engine",
            view + "a utility process exited; left to the engine",
            view + "the browser process exited; creating the web view again",
            view + "the web process crashed; too many failures, showing the error page",
            view + "the browser process exited; too many failures, creating the web view again "
                   "with the error page",
            view + "the web process is not responding; asking the user",
        ])


class BrowserExitOrderTest(NotedRun):
    """The runtime raises the web view's ProcessFailed and the environment's
    BrowserProcessExited for one exit of the browser process in either
    order: each exit is decided once, and the next failure is decided as
    itself."""

    @classmethod
    def setUpClass(cls):
        folder = tempfile.mkdtemp(prefix="pavo-browser-exit-")
        cls.folder = folder
        script_path = os.path.join(folder, "script.txt")
        with open(script_path, "w", encoding="utf-8") as script:
            script.write("\n".join([
                "log exit-first", "browsercrash exit-first", "awaitrecreated",
                "log renderer", f"processfailed {ProcessFailureTest.RENDERER} 3",
                "log failed-first", "browsercrash failed-first", "awaitrecreated",
                "log done", "exit 0", "",
            ]))
        cls.status, cls.log, cls.stderr = run_standin_script(folder, script_path)

    def test_each_exit_is_decided_once_whichever_event_comes_first(self):
        self.assertEqual(self.status, 0, "\n".join(l[:160] for l in self.log[-30:]))
        view = 'web engine failure: web view "main": '
        self.assertEqual([l for l in self.stderr if l.startswith("web engine failure: ")], [
            view + "the browser process exited; creating the web view again",
            view + "the web process crashed; reloading",
            view + "the browser process exited; creating the web view again",
        ])
        for first, last in (("exit-first", "renderer"), ("failed-first", "done")):
            with self.subTest(first):
                block = self.between(first, last)
                self.assertEqual(block.count("controller.Close"), 1, block)


class UnresponsiveQuestionTest(NotedRun):
    """The Wait/Reload question on the runtime, which says nothing when a
    renderer answers again but repeats its report while it does not: asked
    a while after the report, asked again after Wait only when reported
    meanwhile, closed by a crash, which reloads, and by another document."""

    @classmethod
    def setUpClass(cls):
        folder = tempfile.mkdtemp(prefix="pavo-unresponsive-")
        cls.folder = folder
        script_path = os.path.join(folder, "script.txt")
        hangs = f"processfailed {ProcessFailureTest.UNRESPONSIVE}"
        with open(script_path, "w", encoding="utf-8") as script:
            script.write("\n".join([
                "log hang", hangs, "idle 1000", "question", "idle 3000", "question",
                "log wait", "question Wait", "idle 500", "question",
                "log reported", hangs, "idle 11000", "question",
                "log crash", f"processfailed {ProcessFailureTest.RENDERER} 3", "idle 500",
                "question",
                "log quiet", hangs, "idle 4000", "question Wait", "idle 11000", "question",
                "log committed", hangs, "idle 4000", "question", f"navigate {ARGS.start_url}",
                "idle 500", "question",
                "log done", "exit 0", "",
            ]))
        cls.status, cls.log, cls.stderr = run_standin_script(folder, script_path)

    def questions(self, first, last):
        return [l for l in self.between(first, last) if l.startswith("question ")]

    def test_survives_to_the_end(self):
        self.assertEqual(self.status, 0, "\n".join(l[:160] for l in self.log[-30:]))
        self.assertEqual(self.log[-1], "exit 0")

    def test_asked_a_while_after_the_report(self):
        self.assertEqual(self.questions("hang", "wait"), ["question none", "question open"])

    def test_wait_closes_it_and_a_report_during_the_wait_asks_again(self):
        self.assertEqual(self.questions("wait", "reported"), ["question click Wait", "question none"])
        self.assertEqual(self.questions("reported", "crash"), ["question open"])

    def test_a_crash_closes_the_question_and_reloads(self):
        block = self.between("crash", "quiet")
        self.assertEqual(self.questions("crash", "quiet"), ["question none"])
        self.assertEqual([l for l in block if l.startswith("webview.")], ["webview.Reload"])

    def test_a_wait_without_a_report_asks_no_more(self):
        self.assertEqual(self.questions("quiet", "committed"), ["question click Wait", "question none"])
        self.assertNotIn("webview.Reload", self.between("quiet", "committed"))

    def test_a_committed_document_closes_the_question(self):
        self.assertEqual(self.questions("committed", "done"), ["question open", "question none"])
        self.assertNotIn("webview.Reload", self.between("committed", "done"))

    def test_each_question_and_the_crash_write_one_line(self):
        view = 'web engine failure: web view "main": '
        asking = view + "the web process is not responding; asking the user"
        self.assertEqual([l for l in self.stderr if l.startswith("web engine failure: ")], [
            asking, asking, view + "the web process crashed; reloading", asking, asking,
        ])


class NavigationFailureTest(NotedRun):
    """Failed navigations of the main frame, each web error status raised by
    the stand-in: the product's page for the network's failures, the
    not-private page for certificates, none for the rest (the server's or
    the runtime's own handling stands); tries by the schedule and on the
    window's activation, none for a certificate; frames' failures ignored."""

    UNREACHABLE, NOT_PRIVATE = "Cannot connect to", "is not private"
    # The runtime's web error statuses and the page each gets.
    STATUSES = [
        (0, None),  # unknown: what an HTTP error status reports
        (1, NOT_PRIVATE), (2, NOT_PRIVATE), (3, NOT_PRIVATE), (4, NOT_PRIVATE), (5, NOT_PRIVATE),
        (6, UNREACHABLE), (7, UNREACHABLE),
        (8, None),  # an invalid answer: the server answered
        (9, None),  # aborted: what a download or a 204 answer reports
        (10, UNREACHABLE), (11, UNREACHABLE), (12, UNREACHABLE), (13, UNREACHABLE),
        (14, None),  # cancelled
        (15, None), (16, None), (17, None), (18, None),
    ]
    CANNOT_CONNECT, CERTIFICATE_INVALID = 12, 5

    @classmethod
    def setUpClass(cls):
        folder = tempfile.mkdtemp(prefix="pavo-navigation-failure-")
        cls.folder = folder
        cls.URL = ARGS.start_url + "inbox?q=<b>"
        lines = []
        for status, page in cls.STATUSES:
            lines += [f"log status-{status}", f"navfail {status} {cls.URL}"]
            if page:
                lines.append("ownpagedone")
        lines += [
            "log frame", f"framenavfail {cls.CANNOT_CONNECT}",
            # A document loads: the tries end and the delays start over.
            "log loaded", f"navok {cls.URL}",
            "log scheduled", f"navfail {cls.CANNOT_CONNECT} {cls.URL}", "ownpagedone",
            "awaitnavigate",
            "log activated", f"navfail {cls.CANNOT_CONNECT} {cls.URL}", "ownpagedone",
            # Longer than any rate limit on tries; the timer waits meanwhile.
            "sleep 2500", "activate",
            "log certificate", f"certfail {cls.CERTIFICATE_INVALID} {cls.URL}", "ownpagedone",
            "sleep 2500", "activate", "sleep 2500",
            # A script or a frame's document from a host whose certificate
            # is not trusted, while a document shows.
            "log resource", f"navok {cls.URL}",
            f"certresource {cls.CERTIFICATE_INVALID} https://cdn.pavo.example/app.js",
            # A navigation replaces the unreachable page before it has
            # loaded, and its document loads: nothing is tried afterwards.
            "log replaced", f"navfail {cls.CANNOT_CONNECT} {cls.URL}", f"navok {cls.URL}",
            "idle 3000",
            "log done", "exit 0", "",
        ]
        script_path = os.path.join(folder, "script.txt")
        with open(script_path, "w", encoding="utf-8") as script:
            script.write("\n".join(lines))
        cls.status, cls.log, cls.stderr = run_standin_script(folder, script_path)

    def pages(self, block):
        return [l for l in block if l.startswith("webview.NavigateToString ")]

    def test_survives_to_the_end(self):
        self.assertEqual(self.status, 0, "\n".join(l[:160] for l in self.log[-30:]))
        self.assertEqual(self.log[-1], "exit 0")

    def test_each_status_gets_its_page_or_none(self):
        names = [f"status-{status}" for status, _ in self.STATUSES] + ["frame"]
        for (status, page), last in zip(self.STATUSES, names[1:]):
            with self.subTest(status=status):
                shown = self.pages(self.between(f"status-{status}", last))
                if page is None:
                    self.assertEqual(shown, [])
                else:
                    self.assertEqual(len(shown), 1, shown)
                    self.assertIn(page, shown[0])
                    # The host as text; the URL only inside the page's script.
                    self.assertNotIn("<b>", shown[0])

    def test_a_frames_failure_is_ignored(self):
        self.assertEqual(self.pages(self.between("frame", "loaded")), [])

    def test_the_failed_url_is_tried_again_on_the_schedule_and_on_activation(self):
        for first, last in (("scheduled", "activated"), ("activated", "certificate")):
            with self.subTest(first):
                block = self.between(first, last)
                self.assertIn("webview.Navigate " + self.URL, block)

    def test_a_document_that_replaces_the_page_ends_the_tries(self):
        block = self.between("replaced", "done")
        self.assertEqual(len(self.pages(block)), 1, block)
        self.assertNotIn("webview.Navigate " + self.URL, block)

    def test_a_certificate_error_is_refused_and_never_tried_by_itself(self):
        block = self.between("certificate", "resource")
        self.assertIn("certificate.put_Action 1", block)  # cancel
        self.assertNotIn("runtime.interstitial", block)
        self.assertNotIn("runtime.proceeded", block)
        shown = self.pages(block)
        self.assertEqual(len(shown), 1, shown)
        self.assertIn(self.NOT_PRIVATE, shown[0])
        self.assertIn("root.activate", block)
        self.assertNotIn("webview.Navigate " + self.URL, block)

    def test_a_resources_certificate_error_is_refused_without_a_page(self):
        block = self.between("resource", "replaced")
        self.assertIn("certificate.put_Action 1", block)
        self.assertNotIn("runtime.proceeded", block)
        self.assertEqual(self.pages(block), [])


class HostileMessagesTest(NotedRun):
    """What a hostile page can post through window.chrome.webview: the host answers each
    message through its normal error path and runs on to the end of the script."""

    DEPTH_ERROR = 'webview.ExecuteScript console.error("JSON value nested deeper than 128 levels")'

    @staticmethod
    def invoke(payload, key="${KEY}", callback=31, error=32):
        return ('message https://app.pavo.example/ {"cmd":"plugin:event|emit","callback":%d,'
                '"error":%d,"options":{"customProtocolIpcBlocked":true},"payload":%s,'
                '"__SHELL_INVOKE_KEY__":"%s"}' % (callback, error, payload, key))

    @classmethod
    def setUpClass(cls):
        folder = tempfile.mkdtemp(prefix="pavo-hostile-")
        cls.folder = folder
        script_path = os.path.join(folder, "script.txt")
        deep = "[" * 100000 + "]" * 100000
        at_limit = "[" * 128 + "]" * 128
        lines = [
            "log deep",
            cls.invoke(deep),
            "log unclosed",
            cls.invoke("[" * 20000),
            "log at-limit",
            cls.invoke(at_limit),
            "log not-json",
            "message https://app.pavo.example/ \\ud800{",
            "log flood",
        ]
        lines += [cls.invoke("null", key="wrong-key-%d" % i) for i in range(200)]
        lines += ["log done", "exit 0", ""]
        with open(script_path, "w", encoding="utf-8") as script:
            script.write("\n".join(lines))
        cls.status, cls.log, cls.stderr = run_standin_script(folder, script_path, road="machine")

    def test_survives_to_the_end(self):
        self.assertEqual(self.status, 0, "\n".join(l[:160] for l in self.log[-20:]))
        self.assertEqual(self.log[-1], "exit 0")

    def test_deep_values_are_refused_with_the_depth_error(self):
        self.assertIn(self.DEPTH_ERROR, self.between("deep", "unclosed"))
        self.assertIn(self.DEPTH_ERROR, self.between("unclosed", "at-limit"))

    def test_a_value_at_the_limit_reaches_authorization(self):
        self.assertIn('webview.ExecuteScript window.__SHELL_INTERNALS__.runCallback('
                      '32, "Command plugin:event|emit not allowed by ACL")',
                      self.between("at-limit", "not-json"))

    def test_text_that_is_not_json_is_refused(self):
        answers = [l for l in self.between("not-json", "flood") if l.startswith("webview.ExecuteScript")]
        self.assertEqual(len(answers), 1, answers)
        self.assertTrue(answers[0].startswith("webview.ExecuteScript console.error("), answers)

    def test_a_wrong_key_flood_gets_no_answer_and_a_bounded_log(self):
        flood = self.between("flood", "done")
        self.assertFalse([l for l in flood if l.startswith("webview.ExecuteScript")])
        received = [l for l in self.stderr if l.startswith("invoke key mismatch: received")]
        summaries = [l for l in self.stderr if re.match(r"invoke key mismatch: \d+ more not shown", l)]
        self.assertGreater(len(received), 0)
        # At most 20 lines a second: a slow machine may spread the flood over
        # several one-second windows, and each window that held lines back
        # ends in one summary line.
        self.assertLess(len(received), 200, "\n".join(self.stderr[:30]))
        self.assertLessEqual(len(received), 20 * (len(summaries) + 1), "\n".join(self.stderr[:60]))


class PolicyRoadTest(unittest.TestCase):
    """The machine's policy names the runtime folder for the program by its file name."""

    def test_the_policy_folder_is_entered(self):
        with tempfile.TemporaryDirectory() as folder:
            script_path = os.path.join(folder, "script.txt")
            with open(script_path, "w", encoding="utf-8") as script:
                script.write("exit 0\n")
            runtime = second_standin(folder)
            status, log, output = run_standin_script(folder, script_path, road="policy", runtime=runtime)
        self.assertEqual(status, 0, "\n".join(output[-20:]))
        self.assertIn("loader.library " + windows_path(runtime) +
                      "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll", log)
        self.assertIn("exit 0", log)


class DropTargetTakenTest(unittest.TestCase):
    """A browser window that already takes drops itself keeps its own drop target:
    the program says so in one line and starts as usual."""

    def test_the_program_starts_and_skips_that_window(self):
        with tempfile.TemporaryDirectory() as folder:
            script_path = os.path.join(folder, "script.txt")
            with open(script_path, "w", encoding="utf-8") as script:
                script.write("root\nexit 0\n")
            status, log, output = run_standin_script(
                folder, script_path, {"PAVO_STANDIN_BROWSER_DROP_TARGET": "1"})
        self.assertIn("browser.RegisterDragDrop 0", log)
        self.assertEqual(status, 0, "\n".join(output[-20:]))
        # The window is up with its web view, which ran the script to its end.
        self.assertIn("root.caption 1", log)
        self.assertEqual(log[-1], "exit 0")
        # DRAGDROP_E_ALREADYREGISTERED, once.
        skipped = [line for line in output if "RegisterDragDrop failed with HRESULT 0x80040101" in line]
        self.assertEqual(len(skipped), 1, "\n".join(output[-20:]))
        self.assertTrue(skipped[0].startswith("web view child window skipped for file drops: "), skipped)


def main():
    global ARGS, WINE
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--runtime", required=True)
    parser.add_argument("--start-url", required=True)
    ARGS, rest = parser.parse_known_args()
    if not os.path.exists(ARGS.wine):
        print(f"skipped: no Wine at {ARGS.wine}")
        return 0
    WINE = Wine(ARGS.wine)
    try:
        program = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False)
        return 0 if program.result.wasSuccessful() else 1
    finally:
        uninstall_runtimes()
        WINE.close()


if __name__ == "__main__":
    sys.exit(main())
