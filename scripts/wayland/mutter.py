# Talks to a headless mutter as a test would: screenshots through its ScreenCast interface (one
# frame pulled from PipeWire with GStreamer) and input through RemoteDesktop.
import sys
import time
import dbus
from dbus.mainloop.glib import DBusGMainLoop
import gi
gi.require_version('Gst', '1.0')
from gi.repository import GLib, Gst

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()


def connector():
    config = dbus.Interface(bus.get_object('org.gnome.Mutter.DisplayConfig', '/org/gnome/Mutter/DisplayConfig'),
                            'org.gnome.Mutter.DisplayConfig')
    _, monitors, _, _ = config.GetCurrentState()
    return str(monitors[0][0][0])


def shot(path):
    cast = dbus.Interface(bus.get_object('org.gnome.Mutter.ScreenCast', '/org/gnome/Mutter/ScreenCast'),
                          'org.gnome.Mutter.ScreenCast')
    session_path = cast.CreateSession(dbus.Dictionary({}, signature='sv'))
    session = dbus.Interface(bus.get_object('org.gnome.Mutter.ScreenCast', session_path),
                             'org.gnome.Mutter.ScreenCast.Session')
    stream_path = session.RecordMonitor(connector(), dbus.Dictionary({'cursor-mode': dbus.UInt32(0)}, signature='sv'))
    loop = GLib.MainLoop()
    node = {}

    def added(node_id):
        node['id'] = int(node_id)
        loop.quit()

    bus.add_signal_receiver(added, 'PipeWireStreamAdded', 'org.gnome.Mutter.ScreenCast.Stream',
                            'org.gnome.Mutter.ScreenCast', stream_path)
    session.Start()
    GLib.timeout_add_seconds(20, loop.quit)
    loop.run()
    if 'id' not in node:
        sys.exit('no PipeWire stream')
    Gst.init(None)
    # A few frames: the first may come before the compositor has drawn everything.
    pipeline = Gst.parse_launch('pipewiresrc path=%d do-timestamp=true ! videoconvert ! '
                                'video/x-raw,format=RGB ! appsink name=sink max-buffers=1 drop=true' % node['id'])
    sink = pipeline.get_by_name('sink')
    pipeline.set_state(Gst.State.PLAYING)
    sample = None
    deadline = time.time() + 20
    frames = 0
    while time.time() < deadline and frames < 5:
        got = sink.emit('try-pull-sample', Gst.SECOND)
        if got:
            sample = got
            frames += 1
    pipeline.set_state(Gst.State.NULL)
    session.Stop()
    if not sample:
        sys.exit('no frame')
    caps = sample.get_caps().get_structure(0)
    width, height = caps.get_value('width'), caps.get_value('height')
    buf = sample.get_buffer()
    ok, info = buf.map(Gst.MapFlags.READ)
    data = bytes(info.data)
    buf.unmap(info)
    stride = len(data) // height
    with open(path, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (width, height))
        for y in range(height):
            f.write(data[y * stride:y * stride + width * 3])
    print('shot %dx%d %s' % (width, height, path))


def remote(pointer=False):
    """A started RemoteDesktop session, and for a pointer also the stream its coordinates refer to."""
    rd = dbus.Interface(bus.get_object('org.gnome.Mutter.RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop'),
                        'org.gnome.Mutter.RemoteDesktop')
    path = rd.CreateSession()
    obj = bus.get_object('org.gnome.Mutter.RemoteDesktop', path)
    s = dbus.Interface(obj, 'org.gnome.Mutter.RemoteDesktop.Session')
    stream = None
    if pointer:
        session_id = obj.Get('org.gnome.Mutter.RemoteDesktop.Session', 'SessionId',
                             dbus_interface='org.freedesktop.DBus.Properties')
        cast = dbus.Interface(bus.get_object('org.gnome.Mutter.ScreenCast', '/org/gnome/Mutter/ScreenCast'),
                              'org.gnome.Mutter.ScreenCast')
        cast_path = cast.CreateSession(dbus.Dictionary({'remote-desktop-session-id': session_id}, signature='sv'))
        cs = dbus.Interface(bus.get_object('org.gnome.Mutter.ScreenCast', cast_path),
                            'org.gnome.Mutter.ScreenCast.Session')
        stream = cs.RecordMonitor(connector(), dbus.Dictionary({}, signature='sv'))
    s.Start()
    time.sleep(0.5)
    return s, stream


def move(x, y):
    s, stream = remote(pointer=True)
    s.NotifyPointerMotionAbsolute(stream, float(x), float(y))
    time.sleep(0.3)
    s.Stop()
    print('moved', x, y)


def click(x, y):
    s, stream = remote(pointer=True)
    s.NotifyPointerMotionAbsolute(stream, float(x), float(y))
    time.sleep(0.2)
    BTN_LEFT = 0x110
    s.NotifyPointerButton(BTN_LEFT, True)
    time.sleep(0.05)
    s.NotifyPointerButton(BTN_LEFT, False)
    time.sleep(0.3)
    s.Stop()
    print('clicked', x, y)


def keys(combo):
    s, _ = remote()
    # The first event of a new session is lost while mutter makes its virtual keyboard.
    s.NotifyKeyboardKeysym(dbus.UInt32(0xffe1), True)
    s.NotifyKeyboardKeysym(dbus.UInt32(0xffe1), False)
    time.sleep(0.3)
    syms = [int(k, 16) for k in combo.split('+')]
    for k in syms:
        s.NotifyKeyboardKeysym(dbus.UInt32(k), True)
        time.sleep(0.02)
    for k in reversed(syms):
        s.NotifyKeyboardKeysym(dbus.UInt32(k), False)
        time.sleep(0.02)
    time.sleep(0.3)
    s.Stop()
    print('keys', combo)

