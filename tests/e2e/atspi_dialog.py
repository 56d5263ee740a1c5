#!/usr/bin/python3
"""Native dialogs as assistive technology sees them, on the accessibility bus. Prints JSON.

usage: atspi_dialog.py show TITLE          {"title", "buttons": [labels], "focused": label or
                                           null}, or null while no dialog of that title shows
       atspi_dialog.py click TITLE LABEL   runs the "click" action of the push button LABEL
       atspi_dialog.py focus TITLE LABEL   moves the keyboard focus to the push button LABEL
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

DIALOG_ROLES = {Atspi.Role.DIALOG, Atspi.Role.ALERT, Atspi.Role.FRAME, Atspi.Role.WINDOW}


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def showing(node):
    states = node.get_state_set()
    return states.contains(Atspi.StateType.SHOWING)


def find_dialog(title):
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        for window in children(app):
            try:
                if window.get_role() in DIALOG_ROLES and window.get_name() == title and showing(window):
                    return window
            except Exception:  # an application that went away meanwhile
                continue
    return None


def buttons(node, out):
    try:
        if node.get_role() == Atspi.Role.PUSH_BUTTON and showing(node):
            out.append(node)
        for child in children(node):
            buttons(child, out)
    except Exception:
        pass
    return out


def button(dialog, label):
    for b in buttons(dialog, []):
        if b.get_name() == label:
            return b
    raise SystemExit(f'no button "{label}" in the dialog')


def main():
    command, title = sys.argv[1], sys.argv[2]
    dialog = find_dialog(title)
    if command == "show":
        if dialog is None:
            print("null")
            return
        found = buttons(dialog, [])
        focused = [b.get_name() for b in found if b.get_state_set().contains(Atspi.StateType.FOCUSED)]
        print(json.dumps({"title": title, "buttons": [b.get_name() for b in found],
                          "focused": focused[0] if focused else None}))
        return
    if dialog is None:
        raise SystemExit(f'no dialog "{title}"')
    target = button(dialog, sys.argv[3])
    if command == "click":
        action = target.get_action_iface()
        for i in range(action.get_n_actions()):
            if action.get_action_name(i) == "click":
                action.do_action(i)
                break
        else:
            raise SystemExit("the button has no click action")
    elif command == "focus":
        target.get_component_iface().grab_focus()
    print("true")


main()
