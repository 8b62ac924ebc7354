#!/usr/bin/python3
"""Reaches the program's windows and controls by role and name through the
AT-SPI accessibility bus, as a screen reader does; the keys themselves come
from xdotool, as a person's do.

  atspi_control.py ready CAPTION           the window takes the keyboard
  atspi_control.py set NAME TEXT           types TEXT into the field over what
                                           it held, and waits until it shows it
  atspi_control.py type CAPTION TEXT       the same, into the field that has the
                                           focus in the window of that caption
  atspi_control.py press NAME              presses the button (its Press action)
  atspi_control.py wait_text NAME TEXT     waits until the field shows TEXT
  atspi_control.py wait_focused NAME       waits until the control has the focus
  atspi_control.py wait_checked NAME       waits until the button is checked
  atspi_control.py names                   lists every window, field and button

Everything named is waited for, until it is shown and enabled, for TIMEOUT
seconds (ATSPI_TIMEOUT; 60 unless told): a loaded machine may be slow, and a
wait that ends early is a failure, never a pass.
"""
import os
import re
import subprocess
import sys
import time

import pyatspi

TIMEOUT = float(os.environ.get("ATSPI_TIMEOUT", "60"))
STEP = 0.1
WINDOWS = {pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_FILE_CHOOSER, pyatspi.ROLE_ALERT}
# A checkable button (a chart's choice) reads as a check box.
CONTROLS = {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX}


class Gone(Exception):
    """What was read went away meanwhile (a window closing)."""


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def children(node):
    try:
        return [c for c in node if c is not None]
    except Exception as e:
        raise Gone() from e


def role(node):
    try:
        return node.getRole()
    except Exception as e:
        raise Gone() from e


def windows():
    for app in children(pyatspi.Registry.getDesktop(0)):
        if app.name == "quorvel":
            yield from (w for w in children(app) if role(w) in WINDOWS)


def controls_under(node):
    for child in children(node):
        if role(child) in CONTROLS:
            yield child
        yield from controls_under(child)


def has(node, state):
    try:
        return node.getState().contains(state)
    except Exception as e:
        raise Gone() from e


def usable(node):
    return has(node, pyatspi.STATE_SHOWING) and has(node, pyatspi.STATE_ENABLED)


def wait_for(look, what):
    """Waits until look() gives something, and gives it."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        try:
            found = look()
        except Gone:
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            fail(what() if callable(what) else what)
        time.sleep(STEP)


def window_named(caption):
    def look():
        shown = [w for w in windows() if w.name == caption and has(w, pyatspi.STATE_SHOWING)]
        return shown[0] if shown else None
    return wait_for(look, "no window titled %s" % caption)


def control_named(name):
    """The one shown, enabled control of that name, with its window."""
    def look():
        found = [(c, w) for w in windows() for c in controls_under(w) if c.name == name and usable(c)]
        if len(found) > 1:
            fail("%d controls are named %s" % (len(found), name))
        return found[0] if found else None
    return wait_for(look, "no shown, enabled control named %s" % name)


def text_of(control):
    try:
        return control.queryText().getText(0, -1)
    except Exception as e:
        raise Gone() from e


def give_keyboard(window):
    """The X window of that caption takes the keyboard, and Qt knows it."""
    shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(window.name)],
                           capture_output=True, text=True).stdout.split()
    if not shown:
        fail("no shown X window titled %s" % window.name)
    # --sync waits for the window manager, which may not be there.
    if subprocess.run(["xdotool", "windowfocus", "--sync", shown[-1]], capture_output=True).returncode != 0:
        subprocess.run(["xdotool", "windowfocus", shown[-1]], check=True)
    wait_for(lambda: has(window, pyatspi.STATE_ACTIVE), "the window titled %s did not become active" % window.name)


def paste(text):
    """Puts TEXT on the clipboard and pastes it with Ctrl+V. xdotool types a
    character the keyboard map lacks by mapping a spare key to it first, and
    the program may read the key before the new map, which drops Chinese
    characters; a person with an input method gives the field whole words,
    as a paste does."""
    # xclip serves the clipboard from the background until it is taken over.
    subprocess.run(["xclip", "-selection", "clipboard"], input=text.encode(), stderr=subprocess.DEVNULL,
                   check=True)
    subprocess.run(["xdotool", "key", "ctrl+v"], check=True)


def type_over(control, name, text):
    """Types TEXT over what the focused control held and waits until it shows it."""
    subprocess.run(["xdotool", "key", "--delay", "40", "ctrl+a", "BackSpace"], check=True)
    if text.isascii():
        subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)
    else:
        paste(text)
    wait_for(lambda: text_of(control) == text,
             lambda: "%s shows '%s' after typing '%s'" % (name, text_of(control), text))


def type_into(name, text):
    control, window = control_named(name)
    give_keyboard(window)
    control.queryComponent().grabFocus()
    wait_for(lambda: has(control, pyatspi.STATE_FOCUSED), name + " did not take the focus")
    type_over(control, name, text)


def type_into_focus(caption, text):
    window = window_named(caption)
    give_keyboard(window)
    def focused():
        found = [c for c in controls_under(window) if has(c, pyatspi.STATE_FOCUSED)]
        return found[0] if found else None
    control = wait_for(focused, "no field has the focus in the window titled " + caption)
    type_over(control, "the focused field of " + caption, text)


def press(name):
    control, window = control_named(name)
    action = control.queryAction()
    actions = [action.getName(i) for i in range(action.nActions)]
    if "Press" in actions:
        action.doAction(actions.index("Press"))
        return
    # A checkable button offers only Toggle, which flips its state without
    # a click; a person presses it from the keyboard.
    give_keyboard(window)
    control.queryComponent().grabFocus()
    wait_for(lambda: has(control, pyatspi.STATE_FOCUSED), name + " did not take the focus")
    subprocess.run(["xdotool", "key", "space"], check=True)


def list_names():
    for window in windows():
        print("%s |" % window.name)
        for control in controls_under(window):
            print("%s | %s | %s" % (window.name, control.getRoleName(), control.name))


def main(argv):
    command, args = (argv[1], argv[2:]) if len(argv) > 1 else ("", [])
    if command == "ready" and len(args) == 1:
        give_keyboard(window_named(args[0]))
    elif command == "set" and len(args) == 2:
        type_into(*args)
    elif command == "type" and len(args) == 2:
        type_into_focus(*args)
    elif command == "press" and len(args) == 1:
        press(args[0])
    elif command == "wait_text" and len(args) == 2:
        control, _ = control_named(args[0])
        wait_for(lambda: text_of(control) == args[1],
                 lambda: "%s shows '%s', expected '%s'" % (args[0], text_of(control), args[1]))
    elif command == "wait_focused" and len(args) == 1:
        control, _ = control_named(args[0])
        wait_for(lambda: has(control, pyatspi.STATE_FOCUSED), args[0] + " does not have the focus")
    elif command == "wait_checked" and len(args) == 1:
        control, _ = control_named(args[0])
        wait_for(lambda: has(control, pyatspi.STATE_CHECKED), args[0] + " is not checked")
    elif command == "names" and not args:
        list_names()
    else:
        fail("usage:\n" + __doc__)


if __name__ == "__main__":
    main(sys.argv)
