#!/usr/bin/python3
# A native Wayland window in full screen, one flat colour, standing in for a slide show: prints
# "READY" once shown and "clicked X,Y" for every button press, and echoes the keys it receives.
import sys
import gi
gi.require_version('Gtk', '3.0')
gi.require_version('Gdk', '3.0')
from gi.repository import Gtk, Gdk, GLib

win = Gtk.Window(title='slides')
css = Gtk.CssProvider()
css.load_from_data(b'window { background-color: #00c000; }')
Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css, Gtk.STYLE_PROVIDER_PRIORITY_USER)
win.add_events(Gdk.EventMask.BUTTON_PRESS_MASK | Gdk.EventMask.KEY_PRESS_MASK)


def say(text):
    print(text, flush=True)


win.connect('button-press-event', lambda w, e: say('clicked %d,%d' % (e.x_root, e.y_root)) or True)
win.connect('key-press-event', lambda w, e: say('key %s state %d' % (Gdk.keyval_name(e.keyval), int(e.state))) or False)
win.connect('destroy', Gtk.main_quit)
win.fullscreen()
win.show_all()
GLib.timeout_add(1500, lambda: say('READY backend %s' % type(win.get_display()).__name__) or False)
Gtk.main()
