"""Reads the installed DatDesk's list editor through the accessibility bus, as a screen reader
does: started from a folder holding a custom.lst, the editor must show that list.

Run by scripts/test-install inside a private session bus on a virtual screen, with the
`datdesk` command, the folder to start it from, and the list's lines as it should show them.
"""

import signal
import sys

from test_atspi import App, Atspi, Failure, children, describe, press_button, wait_for


def rows_shown(app):
    custom = app.window("frame", "Manual Dat Creation")
    for child in children(custom):
        if describe(child) == ("list", "Custom List So Far"):
            return [row.name for row in children(child)]
    raise Failure(f"the editor holds no list: {[describe(child) for child in children(custom)]}")


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: test_install_atspi.py <datdesk command> <folder> <line>...")
    program, folder, expected = sys.argv[1], sys.argv[2], sys.argv[3:]
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("test-install: stopped"))
    Atspi.get_desktop(0)
    app = App(program, folder)
    try:
        press_button(app.window("frame", "Choose Your Editor"), "Manually Create a lst File")
        # The list comes in batches once the editor is up.
        try:
            wait_for(f"the editor to show {expected}",
                     lambda: True if rows_shown(app) == expected else None)
        except Failure:
            raise Failure(f"the editor shows {rows_shown(app)}, not {expected}") from None
    except Failure as failure:
        sys.exit(f"test-install: {failure}")
    finally:
        app.end()
    print(f"test-install: the editor shows the {len(expected)} games of {folder}/custom.lst")


if __name__ == "__main__":
    main()
