#!/usr/bin/python3
"""The tray as a tray host sees it: the application indicator's item and its exported menu on the
session bus. Prints JSON.

usage: dbusmenu.py show ID PID        the item of indicator ID owned by process PID or one of its
                                      descendants: {"name", "pid", "item": {...}, "menu": [...]},
                                      or null when there is none (yet)
       dbusmenu.py click ID NAME ITEM sends "clicked" to the menu item ITEM (a dbusmenu number) of
                                      indicator ID on the bus connection NAME
"""

import json
import sys

from gi.repository import Gio, GLib

BUS = Gio.bus_get_sync(Gio.BusType.SESSION, None)
DBUS = ("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus")
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


def call(dest, path, iface, method, args, reply):
    result = BUS.call_sync(
        dest, path, iface, method, args, GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 5000, None
    )
    return result.unpack()


def descends_from(pid, ancestor):
    while pid > 1:
        if pid == ancestor:
            return True
        try:
            with open(f"/proc/{pid}/stat") as f:
                # The command name may hold spaces and parentheses: the parent follows the last ")".
                pid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            return False
    return False


def menu_items(name, path):
    _, layout = call(name, path, MENU, "GetLayout", GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    items = []
    for child in layout[2]:
        number, props, _ = child
        items.append(
            {
                "id": number,
                "type": props.get("type", "standard"),
                "label": props.get("label"),
                "enabled": props.get("enabled", True),
                "visible": props.get("visible", True),
                "shortcut": props.get("shortcut"),
            }
        )
    return items


def show(indicator, ancestor):
    path = f"/org/ayatana/NotificationItem/{indicator}"
    (names,) = call(*DBUS, "ListNames", None, "(as)")
    for name in names:
        if not name.startswith(":"):
            continue
        try:
            (pid,) = call(*DBUS, "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)")
            if not descends_from(pid, ancestor):
                continue
            (props,) = call(name, path, "org.freedesktop.DBus.Properties", "GetAll", GLib.Variant("(s)", (ITEM,)), "(a{sv})")
        except GLib.Error:
            continue
        return {"name": name, "pid": pid, "item": props, "menu": menu_items(name, props["Menu"])}
    return None


def click(indicator, name, number):
    path = f"/org/ayatana/NotificationItem/{indicator}"
    menu = call(name, path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (ITEM, "Menu")), "(v)")[0]
    call(name, menu, MENU, "Event", GLib.Variant("(isvu)", (number, "clicked", GLib.Variant("i", 0), 0)), "()")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "show":
        print(json.dumps(show(sys.argv[2], int(sys.argv[3]))))
    elif len(sys.argv) == 5 and sys.argv[1] == "click":
        click(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
