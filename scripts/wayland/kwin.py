# Talks to a headless kwin_wayland as a test would. Screenshots through its ScreenShot2 D-Bus
# interface (kwin must run with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1: a caller needs a desktop
# file granting the interface otherwise); input through the org_kde_kwin_fake_input Wayland
# protocol, spoken here on the wire (kwin must run with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1, which
# lets any client bind it). KWin feeds fake input through its own input path, so it reaches
# native Wayland windows and Xwayland's alike.
import os
import socket
import struct
import time

import dbus

BTN_LEFT = 0x110
QIMAGE_RGBX8888, QIMAGE_RGBA8888, QIMAGE_RGBA8888_PRE = 16, 17, 18
# Evdev codes of the keys the scripts press, by X keysym.
KEYCODES = {0xffe3: 29, 0xffe9: 56, 0xffe1: 42, 0x35: 6, 0x61: 30, 0x77: 17}


def shot(path):
    bus = dbus.SessionBus()
    screenshot = dbus.Interface(bus.get_object('org.kde.KWin', '/org/kde/KWin/ScreenShot2'),
                                'org.kde.KWin.ScreenShot2')
    read, write = os.pipe()
    # Without a cursor, as on a projector that nobody points at.
    info = screenshot.CaptureActiveScreen(dbus.Dictionary({'include-cursor': False}, signature='sv'),
                                          dbus.types.UnixFd(write))
    os.close(write)
    data = b''
    with os.fdopen(read, 'rb') as f:
        data = f.read()
    width, height, stride = int(info['width']), int(info['height']), int(info['stride'])
    # QImage's formats: the 32-bit ones (RGB32, ARGB32, premultiplied) keep blue in the lowest
    # byte; the RGBA8888 ones keep red first.
    red, blue = (0, 2) if int(info['format']) in (QIMAGE_RGBX8888, QIMAGE_RGBA8888, QIMAGE_RGBA8888_PRE) else (2, 0)
    with open(path, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (width, height))
        for y in range(height):
            row = data[y * stride:y * stride + width * 4]
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = row[red::4], row[1::4], row[blue::4]
            f.write(rgb)
    print('shot %dx%d %s' % (width, height, path))


class FakeInput:
    """A Wayland client bound to org_kde_kwin_fake_input, requests written by hand."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(os.path.join(os.environ['XDG_RUNTIME_DIR'], os.environ['WAYLAND_DISPLAY']))
        self.buffer = b''
        # wl_display is 1; get_registry makes 2, the fake input device will be 4 (3: sync's callback).
        self.send(1, 1, struct.pack('<I', 2))
        self.send(1, 0, struct.pack('<I', 3))
        name, version = self.find_global(b'org_kde_kwin_fake_input')
        interface = self.string(b'org_kde_kwin_fake_input')
        self.send(2, 0, struct.pack('<I', name) + interface + struct.pack('<II', min(version, 4), 4))
        self.send(4, 0, self.string(b'tavi wayland check') + self.string(b'drives the capsule check'))

    @staticmethod
    def string(text):
        data = text + b'\0'
        return struct.pack('<I', len(data)) + data + b'\0' * (-len(data) % 4)

    def send(self, obj, opcode, args=b''):
        self.sock.sendall(struct.pack('<II', obj, (8 + len(args)) << 16 | opcode) + args)

    def event(self):
        """The next event: its object, its opcode and its arguments."""
        while len(self.buffer) < 8 or len(self.buffer) < struct.unpack('<I', self.buffer[4:8])[0] >> 16:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise SystemExit('kwin closed the Wayland connection')
            self.buffer += chunk
        obj, word = struct.unpack('<II', self.buffer[:8])
        size = word >> 16
        body, self.buffer = self.buffer[8:size], self.buffer[size:]
        return obj, word & 0xffff, body

    def find_global(self, wanted):
        found = None
        while True:
            obj, opcode, body = self.event()
            if obj == 2 and opcode == 0:
                name, length = struct.unpack('<II', body[:8])
                if body[8:8 + length - 1] == wanted:
                    found = (name, struct.unpack('<I', body[8 + length + (-length % 4):][:4])[0])
            elif obj == 1 and opcode == 0:
                raise SystemExit('Wayland error: %r' % body)
            elif obj == 3:
                if not found:
                    raise SystemExit('kwin offers no %s (is KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 set?)' % wanted.decode())
                return found

    def move(self, x, y):
        self.send(4, 9, struct.pack('<ii', int(x * 256), int(y * 256)))

    def button(self, code, pressed):
        self.send(4, 2, struct.pack('<II', code, 1 if pressed else 0))

    def key(self, code, pressed):
        self.send(4, 10, struct.pack('<II', code, 1 if pressed else 0))

    def close(self):
        # A round trip, so kwin has read every request before the connection goes.
        self.send(1, 0, struct.pack('<I', 5))
        while True:
            obj, opcode, body = self.event()
            if obj == 1 and opcode == 0:
                raise SystemExit('Wayland error: %r' % body)
            if obj == 5:
                break
        self.sock.close()


def move(x, y):
    device = FakeInput()
    # In steps: a pointer that only enters an Xwayland window makes no motion there.
    for step in range(5, -1, -1):
        device.move(x - 4 * step, y)
        time.sleep(0.05)
    device.close()
    print('moved', x, y)


def click(x, y):
    device = FakeInput()
    device.move(x, y)
    time.sleep(0.2)
    device.button(BTN_LEFT, True)
    time.sleep(0.05)
    device.button(BTN_LEFT, False)
    time.sleep(0.3)
    device.close()
    print('clicked', x, y)


def keys(combo):
    device = FakeInput()
    codes = [KEYCODES[int(k, 16)] for k in combo.split('+')]
    for code in codes:
        device.key(code, True)
        time.sleep(0.02)
    for code in reversed(codes):
        device.key(code, False)
        time.sleep(0.02)
    time.sleep(0.3)
    device.close()
    print('keys', combo)
