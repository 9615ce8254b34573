"""What a screen reader (an AT-SPI client) finds in the real program under Xvfb and openbox:
a name for every control of every window, the labels' texts for the boxes under them, and
in the open dialog every file of the stored folder, hidden ones included.

Usage: accessibility_test.py PROGRAM. Runs itself under a D-Bus session of its own; exits 77
(skipped) where Xvfb, openbox, xdotool, xprop, dbus-run-session or pyatspi are missing.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77

# Roles a user works with or looks at; each must have a name.
NAMED_ROLES = {
    "push button", "text", "password text", "list", "combo box", "menu item", "check box",
    "radio button", "icon", "image", "list item", "spin button", "slider", "page tab",
}


def skip(why):
    print(f"SKIP: {why}")
    sys.exit(SKIP)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: accessibility_test.py PROGRAM")
    for tool in ("Xvfb", "openbox", "xdotool", "xprop"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed")
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ or "QORVINTA_A11Y_SESSION" not in os.environ:
        runner = shutil.which("dbus-run-session")
        if runner is None:
            skip("dbus-run-session is not installed")
        env = dict(os.environ, QORVINTA_A11Y_SESSION="1")
        os.execve(runner, [runner, "--", sys.executable, *sys.argv], env)
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        skip(f"pyatspi is not installed for {sys.executable}")
    with tempfile.TemporaryDirectory(prefix="qorvinta-a11y-") as work:
        return Session(work, sys.argv[1]).run()


class Failure(Exception):
    pass


class Session:
    def __init__(self, work, program):
        self.work = work
        self.failures = []
        self.program = os.path.join(work, "qorvinta")
        shutil.copy(program, self.program)
        self.env = dict(os.environ)
        self.env.pop("QT_QPA_PLATFORM", None)
        for name, folder in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                             ("XDG_CACHE_HOME", "cache"), ("XDG_DATA_HOME", "data"),
                             ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "runtime")):
            path = os.path.join(work, folder)
            os.mkdir(path, 0o700)
            self.env[name] = path
        # Qt speaks AT-SPI only when asked to, or when a reader is known to run.
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        # The sanitizers' leak report at exit is about the libraries, not about what is read.
        self.env["ASAN_OPTIONS"] = self.env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        self.processes = []

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)
            print(f"FAIL: {what}")

    def start(self, args, log, pass_fds=()):
        out = open(os.path.join(self.work, log), "wb")
        process = subprocess.Popen(args, env=self.env, cwd=self.work, stdout=out,
                                   stderr=subprocess.STDOUT, start_new_session=True,
                                   pass_fds=pass_fds)
        self.processes.append(process)
        return process

    def xdo(self, *args, timeout=10):
        """True when xdotool succeeded in time."""
        try:
            return subprocess.run(["xdotool", *args], env=self.env, timeout=timeout,
                                  stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def run(self):
        try:
            self.start_display()
            self.prepare_files()
            app = self.start_program()
            self.check_main_window(app)
            self.check_search_folder_dialog(app)
            self.check_about_box(app)
            self.check_open_dialog(app)
            self.quit()
        except Failure as failure:
            self.failures.append(str(failure))
            print(f"FAIL: {failure}")
        finally:
            # Ended as a user's session ends, so that the server takes its socket away; killed
            # only when it does not go.
            for process in reversed(self.processes):
                if process.poll() is None:
                    process.terminate()
                    try:
                        process.wait(timeout=10)
                    except subprocess.TimeoutExpired:
                        process.kill()
                        process.wait()
        if self.failures:
            return 1
        print("every control named")
        return 0

    def start_display(self):
        """Xvfb picks a free display and writes its number into a pipe once it takes clients.

        Without -noreset the server starts afresh, and compiles its keymap again, each time its
        last client leaves; before the window manager runs, every probe is that last client. On
        a loaded machine such a reset takes longer than a probe waits, and a compile that fails
        there (a fork refused, say) ends the server for good.
        """
        read, write = os.pipe()
        server = self.start(["Xvfb", "-displayfd", str(write), "-noreset", "-screen", "0",
                             "1024x768x24", "-nolisten", "tcp"], "xvfb.log", pass_fds=(write,))
        os.close(write)
        number = read_line(read, seconds=60).strip()
        os.close(read)
        if not number:
            raise Failure("Xvfb did not start: " + self.log("xvfb.log"))
        self.env["DISPLAY"] = ":" + number
        if not self.wait_for(lambda: self.xdo("getdisplaygeometry") or server.poll() is not None):
            raise Failure("no X server on " + self.env["DISPLAY"])
        self.expect_running(server, "Xvfb", "xvfb.log")
        window_manager = self.start(["openbox"], "openbox.log")
        if not self.wait_for(lambda: b"window id" in (
                self.root_property("_NET_SUPPORTING_WM_CHECK") or b"")
                or window_manager.poll() is not None or server.poll() is not None):
            raise Failure("openbox did not start in time")
        self.expect_running(server, "Xvfb", "xvfb.log")
        self.expect_running(window_manager, "openbox", "openbox.log")

    def expect_running(self, process, name, log):
        if process.poll() is not None:
            raise Failure(f"{name} ended: " + self.log(log))

    def log(self, name):
        with open(os.path.join(self.work, name), "rb") as text:
            return text.read().decode(errors="replace")

    def root_property(self, name):
        """The root window's property as xprop prints it; None while the server is not up."""
        try:
            probe = subprocess.run(["xprop", "-root", name], env=self.env, capture_output=True,
                                   timeout=5)
        except subprocess.TimeoutExpired:
            return None
        return probe.stdout if probe.returncode == 0 else None

    @staticmethod
    def wait_for(condition, seconds=60):
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            if condition():
                return True
            time.sleep(0.1)
        return False

    def prepare_files(self):
        self.data = os.path.join(self.work, "files").encode()
        os.mkdir(self.data)
        for name in (b".profile.txt", b".notes.txt", b"plain.txt", b"\x95\x5c.txt"):
            with open(os.path.join(self.data, name), "wb") as f:
                f.write(b"x")
        with open(os.path.join(self.work, "QORVINTA.INI"), "wb") as f:
            f.write(b"[Dir]\nDir=" + self.data + b"/\n")

    def start_program(self):
        self.program_process = self.start([self.program], "qorvinta.log")
        if not self.xdo("search", "--sync", "--onlyvisible", "--name", "^コルビンタ$", timeout=20):
            raise Failure("the main window did not show")
        for _ in range(100):
            app = find_application("qorvinta")
            if app is not None and find_frame(app, "コルビンタ") is not None:
                return app
            time.sleep(0.2)
        raise Failure("the program is not on the accessibility bus")

    def main_window(self, before):
        """The main window's id. A search while the dialog before is being destroyed can end
        on the X error of a window that went in the middle of it, with nothing found: ask
        again until the main window is found."""
        until = time.monotonic() + 20
        while time.monotonic() < until:
            try:
                main = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                       "^コルビンタ$"], env=self.env, capture_output=True,
                                      text=True, timeout=10)
                if main.stdout.split():
                    return main.stdout.split()[0]
            except subprocess.TimeoutExpired:
                pass
            time.sleep(0.2)
        raise Failure(f"the main window did not show before {before}")

    def window(self, app, title, keys):
        self.xdo("windowactivate", "--sync", self.main_window(title))
        self.xdo("key", "--delay", "200", *keys)
        if not self.xdo("search", "--sync", "--onlyvisible", "--name", f"^{title}$"):
            raise Failure(f"{title} did not show")
        for _ in range(50):
            frame = find_frame(app, title)
            if frame is not None and controls(frame):
                return frame
            time.sleep(0.2)
        raise Failure(f"{title} is not on the accessibility bus")

    def check_every_control_named(self, frame, title):
        for role, name, _ in controls(frame):
            self.check(bool(name and name.strip()), f"{title}: a {role} without a name")

    def expect_control(self, frame, title, role, name):
        found = [c for c in controls(frame) if c[0] == role and c[1] == name]
        self.check(bool(found), f"{title}: no {role} named {name!r}; has {controls(frame)}")
        return found[0] if found else None

    def check_main_window(self, app):
        title = "コルビンタ"
        frame = find_frame(app, title)
        self.check_every_control_named(frame, title)
        self.expect_control(frame, title, "text", "ファイル名を入力して下さい。")
        self.expect_control(frame, title, "text", "結果")
        for caption in ("判別", "変更", "削除", "終了", "参照"):
            self.expect_control(frame, title, "push button", caption)

    def check_search_folder_dialog(self, app):
        title = "検索ディレクトリの設定"
        frame = self.window(app, title, ["alt+o", "d"])
        self.check_every_control_named(frame, title)
        self.expect_control(frame, title, "text", "検索ディレクトリィ")
        self.expect_control(frame, title, "list", "フォルダ")
        self.expect_control(frame, title, "push button", "OK")
        self.expect_control(frame, title, "push button", "CANCEL")
        rows = [c[1] for c in controls(frame) if c[0] == "list item"]
        self.check(all(r == r.strip() for r in rows), f"{title}: rows read with their indent {rows}")
        combos = [c for c in controls(frame) if c[0] == "combo box"]
        self.check(any(c[2] == "ドライブ" for c in combos), f"{title}: the drive box {combos}")
        self.xdo("key", "alt+c")  # &CANCEL

    def check_about_box(self, app):
        title = "バージョン情報"
        frame = self.window(app, title, ["alt+h", "a"])
        self.check_every_control_named(frame, title)
        self.expect_control(frame, title, "push button", "OK")
        icons = [c for c in controls(frame) if c[1] == "コルビンタのアイコン"]
        self.check(bool(icons) and bool(icons[0][2]), f"{title}: the icon {controls(frame)}")
        self.xdo("key", "Return")

    def check_open_dialog(self, app):
        title = "開く"
        frame = self.window(app, title, ["alt+f", "n"])
        self.check_every_control_named(frame, title)
        rows = [c[1] for c in controls(frame) if c[0] == "list item"]
        for name in (".profile.txt", ".notes.txt", "plain.txt"):
            self.check(name in rows, f"{title}: {name} not listed in {rows}")
        self.check(len(rows) == 4, f"{title}: the name that is not UTF-8 is missing: {rows}")
        self.xdo("key", "Escape")

    def quit(self):
        self.xdo("windowactivate", "--sync", self.main_window("終了"))
        self.xdo("key", "--delay", "200", "alt+f", "x")
        try:
            status = self.program_process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")
        self.check(status == 0, f"exit status {status}")
        config = self.env["XDG_CONFIG_HOME"]
        self.check(os.listdir(config) == [], f"written into the user's settings: {os.listdir(config)}")
        self.check(not os.path.exists(os.path.join(self.env["HOME"], ".config")),
                   "written into ~/.config")


def read_line(fd, seconds):
    """The first line written into the descriptor, or "" when the writer went without one or
    did not write it in time."""
    text = b""
    until = time.monotonic() + seconds
    while b"\n" not in text:
        ready, _, _ = select.select([fd], [], [], max(0.0, until - time.monotonic()))
        chunk = os.read(fd, 64) if ready else b""
        if not chunk:
            return ""
        text += chunk
    return text.split(b"\n", 1)[0].decode(errors="replace")


def find_application(name):
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def find_frame(app, title):
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.name == title:
            return child
    return None


def controls(accessible):
    """(role, name, description) of every control below the accessible, in tree order."""
    found = []
    stack = [accessible]
    while stack:
        node = stack.pop()
        try:
            role = node.getRoleName()
            if node is not accessible and role in NAMED_ROLES:
                found.append((role, node.name, node.description))
            # The rows of a menu are its own business, as are a combo box's.
            if role in ("menu", "popup menu", "combo box") and node is not accessible:
                continue
            children = [node.getChildAtIndex(i) for i in range(node.childCount)]
        except Exception:  # a node gone meanwhile
            continue
        stack.extend(reversed([c for c in children if c is not None]))
    return found


if __name__ == "__main__":
    sys.exit(main())
