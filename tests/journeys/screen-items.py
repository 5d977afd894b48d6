#!/usr/bin/env python3
"""Prints what Vorlune shows on screen, one thing a line, as a screen reader reads
it from the accessibility bus: role, x, y, width, height and name, split by tabs,
and for a choice (a check box, a radio button) "checked" or "unchecked" after
them. Each of Vorlune's windows comes first as a line of role "toplevel", named "-".
A journey uses it to find a menu item, a button or a text by what it says.

  screen-items.py           the things in Vorlune's windows
  screen-items.py --serve   the same, again for each line read, each answer
                            ended by a line "."
  screen-items.py --menu    the items of the open menu (the innermost one)
  screen-items.py --act NAME ACTION
                            does ACTION ("Toggle", "Press") of the first thing
                            shown named NAME that offers it, as a screen reader's
                            user does, and prints "done" once it is done; an
                            empty ACTION is the thing's default action, its first
  screen-items.py --texts   the text fields shown, one a line: x, y, width,
                            height, 1 when the user may type in it (else 0),
                            its length, its first and last characters (up
                            to 200 each, a line break or a tab read as a space)
                            and its description
  screen-items.py --caret OFFSET
                            puts the caret of the text field that has the
                            keyboard at the character OFFSET, as a screen
                            reader's user does, and prints "done" once it is
                            there
  screen-items.py --insertions
                            "ready", then, as a screen reader hears each text
                            put into a text field, where it ends, one a line,
                            until stopped

A journey that waits for something to show reads again and again: --serve spares
it starting Python and the accessibility library each time.

Open menus are not among an application's windows on the accessibility bus, so
--menu presses Down, as a user moving through the menu would, and reads the menu
whose item takes the focus."""
import re
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib

PROGRAM = "vorlune"
CHOICES = ("check box", "radio button", "toggle button", "check menu item", "radio menu item")


def show(node):
    name = (node.get_name() or "").replace("\n", " ").replace("\t", " ")
    box = node.get_extents(Atspi.CoordType.SCREEN)
    if name and box.width > 0 and box.height > 0:
        role = node.get_role_name()
        fields = [role, box.x, box.y, box.width, box.height, name]
        if role in CHOICES:
            checked = node.get_state_set().contains(Atspi.StateType.CHECKED)
            fields.append("checked" if checked else "unchecked")
        print(*fields, sep="\t")


def visit(node, depth, look):
    # look(node, depth) for the node and, while it says so, each showing item below it.
    if node is None or depth > 60:
        return
    try:
        if depth > 1 and not node.get_state_set().contains(Atspi.StateType.SHOWING):
            return
        if not look(node, depth):
            return
        count = node.get_child_count()
    except Exception:
        return
    for i in range(count):
        try:
            visit(node.get_child_at_index(i), depth + 1, look)
        except Exception:
            continue


def visit_program(look):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(i)
        try:
            if application is not None and (application.get_name() or "").lower() == PROGRAM:
                visit(application, 0, look)
        except Exception:
            continue


def windows():
    def look(node, depth):
        if depth == 1:
            # Where the program believes its window stands: some window managers
            # (icewm) move a framed window without telling it, and a journey clicks
            # where the window really is.
            box = node.get_extents(Atspi.CoordType.SCREEN)
            print("toplevel", box.x, box.y, box.width, box.height, "-", sep="\t")
        show(node)
        return True

    visit_program(look)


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

    def look(node, depth):
        if done:
            return False
        if (node.get_name() or "").strip() == name:
            action = node.get_action_iface()
            for i in range(action.get_n_actions() if action is not None else 0):
                named = action.get_action_name(i).lower() == wanted.lower()
                if named if wanted else i == 0:
                    # Done once asked: asking again would undo a toggle.
                    action.do_action(i)
                    done.append(i)
                    return False
        return True

    visit_program(look)
    if done:
        print("done")


def texts():
    # Line and paragraph breaks, tabs and the marks of tables and pictures.
    breaks = re.compile("[\x00-\x1f\u2028\u2029\ufdd0\ufdd1\ufffc]")

    def look(node, depth):
        box = node.get_extents(Atspi.CoordType.SCREEN)
        if (node.get_role_name() == "text" and "Text" in node.get_interfaces()
                and box.width > 0 and box.height > 0):
            # Only its two ends: a note may hold megabytes.
            length = Atspi.Text.get_character_count(node)
            first = Atspi.Text.get_text(node, 0, min(length, 200))
            last = Atspi.Text.get_text(node, max(length - 200, 0), length)
            editable = node.get_state_set().contains(Atspi.StateType.EDITABLE)
            description = (node.get_description() or "").replace("\t", " ").replace("\n", " ")
            print(box.x, box.y, box.width, box.height, int(editable), length,
                  breaks.sub(" ", first), breaks.sub(" ", last), description, sep="\t")
        return True

    visit_program(look)


def caret(offset):
    done = []

    def look(node, depth):
        if done:
            return False
        if (node.get_role_name() == "text" and "Text" in node.get_interfaces()
                and node.get_state_set().contains(Atspi.StateType.FOCUSED)):
            Atspi.Text.set_caret_offset(node, offset)
            if Atspi.Text.get_caret_offset(node) == offset:
                done.append(offset)
            return False
        return True

    visit_program(look)
    if done:
        print("done")


def insertions():
    def inserted(event):
        print(event.detail1 + event.detail2, flush=True)

    listener = Atspi.EventListener.new(inserted)
    listener.register("object:text-changed:insert")
    print("ready", flush=True)
    Atspi.event_main()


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
elif "--texts" in sys.argv:
    texts()
elif "--caret" in sys.argv:
    caret(int(sys.argv[sys.argv.index("--caret") + 1]))
elif "--serve" in sys.argv:
    serve()
elif "--insertions" in sys.argv:
    insertions()
else:
    windows()
