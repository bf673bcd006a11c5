#!/usr/bin/python3
# A GTK application for the function-key tests, as FKeyHelperApp drives it:
# one GtkTextView holding a text (the first argument), all of it selected,
# in a window titled by the second argument. Like fkey_helper it writes
# "text: " and the text after every change, "selected: " and the selected
# text after every change of the selection, and "shown" once the window is
# up. GTK's own behaviour does the rest: its paste replaces the selection,
# and it drops its selection when another program takes the X selection.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def say(line):
    print(line, flush=True)


def main():
    text = sys.argv[1] if len(sys.argv) > 1 else ""
    window = Gtk.Window(title=sys.argv[2] if len(sys.argv) > 2 else "gtk-helper")
    window.set_default_size(500, 120)
    window.move(40, 500)
    window.connect("destroy", Gtk.main_quit)
    view = Gtk.TextView()
    buffer = view.get_buffer()
    buffer.set_text(text)
    window.add(view)

    def report_text(*_):
        say("text: " + buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True))

    def report_selection(*_):
        bounds = buffer.get_selection_bounds()
        selected = buffer.get_text(bounds[0], bounds[1], True) if bounds else ""
        say("selected: " + selected.replace("\n", " "))

    buffer.connect("changed", report_text)
    buffer.connect("notify::has-selection", report_selection)
    buffer.connect("mark-set", lambda b, i, mark: mark.get_name() in ("insert", "selection_bound")
                   and report_selection())

    def shown(*_):
        report_text()
        buffer.select_range(buffer.get_start_iter(), buffer.get_end_iter())
        say("shown")
        return False

    window.show_all()
    view.grab_focus()
    GLib.idle_add(shown)
    Gtk.main()


main()
