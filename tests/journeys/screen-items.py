#!/usr/bin/env python3
"""Prints what Vorlune shows on screen, one thing a line, as a screen reader reads
it from the accessibility bus: role, x, y, width, height and name, split by tabs.
Each of Vorlune's windows comes first as a line of role "toplevel", named "-".
A journey uses it to find a menu item, a button or a text by what it says.

  screen-items.py           the things in Vorlune's windows
  screen-items.py --serve   the same, again for each line read, each answer
                            ended by a line "."
  screen-items.py --menu    the items of the open menu (the innermost one)
  screen-items.py --act NAME ACTION
                            does ACTION ("Toggle", "Press") of the first thing
                            shown named NAME, as a screen reader's user does,
                            and prints "done" once it is done

A journey that waits for something to show reads again and again: --serve spares
it starting Python and the accessibility library each time.

Open menus are not among an application's windows on the accessibility bus, so
--menu presses Down, as a user moving through the menu would, and reads the menu
whose item takes the focus."""
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib

PROGRAM = "vorlune"


def show(node):
    name = (node.get_name() or "").replace("\n", " ").replace("\t", " ")
    box = node.get_extents(Atspi.CoordType.SCREEN)
    if name and box.width > 0 and box.height > 0:
        print(node.get_role_name(), box.x, box.y, box.width, box.height, name, sep="\t")


def walk(node, depth):
    if node is None or depth > 60:
        return
    try:
        if depth > 1 and not node.get_state_set().contains(Atspi.StateType.SHOWING):
            return
        if depth == 1:
            # Where the program believes its window stands: some window managers
            # (icewm) move a framed window without telling it, and a journey clicks
            # where the window really is.
            box = node.get_extents(Atspi.CoordType.SCREEN)
            print("toplevel", box.x, box.y, box.width, box.height, "-", sep="\t")
        show(node)
        count = node.get_child_count()
    except Exception:
        return
    for i in range(count):
        try:
            walk(node.get_child_at_index(i), depth + 1)
        except Exception:
            continue


def windows():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(i)
        try:
            if application is not None and (application.get_name() or "").lower() == PROGRAM:
                walk(application, 0)
        except Exception:
            continue


def menu():
    menus = []

    def focused(event):
        try:
            if event.source.get_role_name() in ("menu item", "check menu item", "radio menu item", "menu"):
                menus.append(event.source.get_parent())
                Atspi.event_quit()
        except Exception:
            pass

    listener = Atspi.EventListener.new(focused)
    listener.register("object:state-changed:focused")

    def press():
        subprocess.run(["xdotool", "key", "Down"], check=False)
        return False

    def give_up():
        Atspi.event_quit()
        return False

    GLib.timeout_add(200, press)
    # A sanitizer build on a busy machine may take seconds to move the highlight.
    GLib.timeout_add(10000, give_up)
    Atspi.event_main()
    listener.deregister("object:state-changed:focused")
    for found in menus[:1]:
        for i in range(found.get_child_count()):
            try:
                show(found.get_child_at_index(i))
            except Exception:
                continue


def act(name, wanted):
    done = []

    def visit(node, depth):
        if node is None or depth > 60 or done:
            return
        try:
            if depth > 1 and not node.get_state_set().contains(Atspi.StateType.SHOWING):
                return
            if (node.get_name() or "").strip() == name:
                action = node.get_action_iface()
                for i in range(action.get_n_actions() if action is not None else 0):
                    if action.get_action_name(i).lower() == wanted.lower():
                        # Done once asked: asking again would undo a toggle.
                        action.do_action(i)
                        done.append(i)
                        return
            count = node.get_child_count()
        except Exception:
            return
        for i in range(count):
            try:
                visit(node.get_child_at_index(i), depth + 1)
            except Exception:
                continue

    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(i)
        try:
            if application is not None and (application.get_name() or "").lower() == PROGRAM:
                visit(application, 0)
        except Exception:
            continue
    if done:
        print("done")


def serve():
    context = GLib.MainContext.default()
    for _ in sys.stdin:
        # What changed since the last reading: the library's news first, then
        # nothing kept, so each reading is as fresh as a new reader's.
        while context.iteration(False):
            pass
        desktop = Atspi.get_desktop(0)
        desktop.clear_cache()
        windows()
        print(".", flush=True)


if "--menu" in sys.argv:
    menu()
elif "--act" in sys.argv:
    at = sys.argv.index("--act")
    act(sys.argv[at + 1], sys.argv[at + 2])
elif "--serve" in sys.argv:
    serve()
else:
    windows()
