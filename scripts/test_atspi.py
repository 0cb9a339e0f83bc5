"""Reads DatDesk through the accessibility bus as a screen reader does, and checks what it finds.

Run by scripts/test-atspi inside a private session bus on a virtual screen. Starts the app,
works it with real key presses and the buttons' own accessible actions, and checks that every
window is a frame named by its caption holding its controls, that each message box is an
alert, that the folder dialog is a dialog, and that the focus starts in each window's first
box. Prints what it read of each window.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

TIMEOUT = 10  # seconds to wait for anything the app should show
CAPTION = "DatDesk"  # the application's title, on every message box

# What a screen reader finds in each window: the role and name of every child, in order.
START = [
    ("label", "What would you like to do?"),
    ("push button", "Auto Generate a Dat"),
    ("push button", "Manually Create a lst File"),
    ("label", "(Only for a single Folder of Zips)"),
    ("label", "(Best for pc gamelists, ect.)"),
]
FOLDER = [
    ("menu bar", ""),
    ("text", "Emulator Name"),
    ("push button", "Generate"),
    ("text", "Description"),
    ("label", "Emulator Name"),
    ("text", "Author (That's You)"),
    ("label", "Description"),
    ("label", "Author (That's You)"),
    # What a run shows: hidden until one starts, and its status line, empty until then.
    ("progress bar", "Progress"),
    ("push button", "Stop"),
    ("push button", "Open Folder"),
    ("push button", "Show Log"),
    ("label", ""),
]
CUSTOM = [
    ("label", "Emulator"),
    ("text", "Emulator"),
    ("label", "Game Name"),
    ("text", "Game Name"),
    ("label", "Rom Name"),
    ("label", "CloneOf"),
    ("label", "Year"),
    ("label", "Version added"),
    ("text", "Rom Name"),
    ("text", "CloneOf"),
    ("text", "Year"),
    ("text", "Version added"),
    ("label", "Manufacturer"),
    ("label", "Game Category"),
    ("text", "Manufacturer"),
    ("text", "Game Category"),
    ("push button", "Add"),
    ("push button", "Delete"),
    ("push button", "Save"),
    ("label", "Custom List So Far"),
    ("list", "Custom List So Far"),
]


class Failure(Exception):
    pass


def wait_for(what, find):
    """Polls find() until it gives something other than None. An object that goes while it
    is read, as a closing window does, counts as not found yet."""
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        try:
            found = find()
        except GLib.GError:
            found = None
        if found is not None:
            return found
        time.sleep(0.05)
    raise Failure(f"gave up waiting for {what}")


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def describe(accessible):
    return (accessible.getRoleName(), accessible.name)


def dump(accessible, depth=0):
    role, name = describe(accessible)
    focused = " (focused)" if accessible.getState().contains(pyatspi.STATE_FOCUSED) else ""
    lines = [f"{'  ' * depth}{role} {name!r}{focused}"]
    for child in children(accessible):
        lines += dump(child, depth + 1)
    return lines


def descendants(accessible):
    for child in children(accessible):
        yield child
        yield from descendants(child)


def press(*keys):
    subprocess.run(["xdotool", "key", "--delay", "50", *keys], check=True)


def focus_window(caption):
    """Gives the window the keyboard focus, as the window manager would when the window above
    it closes; the test runs with none."""
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                             f"^{caption}$"], check=True, capture_output=True, text=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", window.stdout.split()[0]], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "10", text], check=True)


class App:
    """One run of DatDesk, seen through the accessibility bus."""

    def __init__(self, program, folder):
        environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.process = subprocess.Popen([program], cwd=folder, env=environment)
        self.accessible = wait_for("DatDesk on the accessibility bus", self._find)
        # Read afresh on every call: the app changes while the test does not dispatch events.
        self.accessible.set_cache_mask(Atspi.Cache.NONE)

    def _find(self):
        if self.process.poll() is not None:
            raise Failure(f"DatDesk ended with status {self.process.returncode}")
        desktop = Atspi.get_desktop(0)
        desktop.clear_cache()
        for app in children(desktop):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def top_levels(self):
        return [describe(window) for window in children(self.accessible)]

    def window(self, role, name):
        def find():
            for window in children(self.accessible):
                if describe(window) == (role, name):
                    return window
            return None
        try:
            return wait_for(f"{role} {name!r}", find)
        except Failure as failure:
            raise Failure(f"{failure}; the app shows {self.top_levels()}") from None

    def gone(self, role, name):
        wait_for(f"{role} {name!r} to close",
                 lambda: None if (role, name) in self.top_levels() else True)

    def end(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(TIMEOUT)


def check_window(window, expected_children):
    print("\n".join(dump(window)))
    found = [describe(child) for child in children(window)]
    if found != expected_children:
        raise Failure(f"{describe(window)} holds {found}, not {expected_children}")


def check_focus(window, role, name):
    # A box that holds the focused control reads as focused too: the control is the last.
    def find():
        focused = [accessible for accessible in descendants(window)
                   if accessible.getState().contains(pyatspi.STATE_FOCUSED)]
        return focused[-1] if focused else None
    focused = wait_for(f"the focus in {describe(window)}", find)
    if describe(focused) != (role, name):
        raise Failure(f"{describe(window)} opens with the focus on {describe(focused)}, "
                      f"not {(role, name)}")


def check_alert(app, text):
    """The message box showing text is an alert titled by the app; OK closes it."""
    alert = app.window("alert", CAPTION)
    print("\n".join(dump(alert)))
    inside = [describe(accessible) for accessible in descendants(alert)]
    for part in [("label", text), ("push button", "OK")]:
        if part not in inside:
            raise Failure(f"the alert holds {inside}, without {part}")
    check_focus(alert, "push button", "OK")
    press("Return")
    app.gone("alert", CAPTION)


def grab_focus(window, role, name):
    """Puts the keyboard focus on the control, as a screen reader's user moves it there."""
    for accessible in descendants(window):
        if describe(accessible) == (role, name):
            accessible.queryComponent().grabFocus()
            check_focus(window, role, name)
            return
    raise Failure(f"no {role} {name!r} in {describe(window)}")


def press_button(window, name):
    """Presses the button as a screen reader does, through its first accessible action."""
    for accessible in descendants(window):
        if describe(accessible) == ("push button", name):
            accessible.queryAction().doAction(0)
            return
    raise Failure(f"no button {name!r} in {describe(window)}")


def generation_run(program, folder):
    app = App(program, folder)
    try:
        start = app.window("frame", "Choose Your Editor")
        check_window(start, START)
        check_focus(start, "push button", "Auto Generate a Dat")
        press_button(start, "Auto Generate a Dat")
        generate = app.window("frame", "Generate From Folder")
        app.gone("frame", "Choose Your Editor")
        check_window(generate, FOLDER)
        menu = [describe(item) for item in children(children(generate)[0])]
        if menu != [("menu item", "Choose Folder for Dat Creation")]:
            raise Failure(f"the menu bar holds {menu}")
        check_focus(generate, "text", "Emulator Name")

        press("alt+g")
        check_alert(app, "Please select a folder to scan first!")

        focus_window("Generate From Folder")
        press("alt", "Return")
        dialog = app.window("dialog", "Select Source Skin")
        print(f"{dialog.getRoleName()} {dialog.name!r}: the folder dialog")
        type_text(folder)
        press("Return")
        app.gone("dialog", "Select Source Skin")
        focus_window("Generate From Folder")
        press("alt+g")
        check_alert(app, "Please type an emulator name that can name a file, without / or \\.")
        focus_window("Generate From Folder")
        grab_focus(generate, "text", "Emulator Name")
        type_text("Neo Geo")
        press("alt+g")
        check_alert(app, "0")  # no tool beside this copy of the app
        status = children(generate)[-1]
        if describe(status) != ("label", "datutil.exe could not be started."):
            raise Failure(f"the status line reads {describe(status)}")
    finally:
        app.end()


def editor_run(program, folder):
    app = App(program, folder)
    try:
        start = app.window("frame", "Choose Your Editor")
        # Keys go to the window with the focus, which a window gains only once shown.
        check_focus(start, "push button", "Auto Generate a Dat")
        press("Tab", "space")
        custom = app.window("frame", "Manual Dat Creation")
        app.gone("frame", "Choose Your Editor")
        check_window(custom, CUSTOM)
        check_focus(custom, "text", "Game Name")
    finally:
        app.end()


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: test_atspi.py <datdesk executable>")
    # Stopped from outside, the test still ends the app it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("test-atspi: stopped"))
    # The accessibility bus is up before the app starts, as in a desktop session.
    Atspi.get_desktop(0)
    with tempfile.TemporaryDirectory() as folder:
        # A copy alone in its folder, so that Generate finds no tool beside it.
        program = os.path.join(folder, "datdesk")
        shutil.copy(sys.argv[1], program)
        try:
            generation_run(program, folder)
            editor_run(program, folder)
        except Failure as failure:
            sys.exit(f"test-atspi: {failure}")
    print("test-atspi: every window reads as a screen reader needs it")


if __name__ == "__main__":
    main()
