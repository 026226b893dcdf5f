#!/usr/bin/python3
# Screenshots and input for the Wayland checks, through the compositor's own interfaces: mutter's
# ScreenCast and RemoteDesktop (mutter.py) or KWin's ScreenShot2 and fake input (kwin.py).
#   compositor.py [--backend mutter|kwin] shot FILE.ppm   the whole (first) monitor
#   compositor.py [--backend mutter|kwin] move X Y        the pointer to desktop coordinates
#   compositor.py [--backend mutter|kwin] click X Y       a left click there
#   compositor.py [--backend mutter|kwin] keys KEYSYM+KEYSYM...  e.g. ffe3+ffe9+35 (Control_L+Alt_L+5)
import importlib
import sys

args = sys.argv[1:]
backend = 'mutter'
if args[:1] == ['--backend']:
    backend, args = args[1], args[2:]
if backend not in ('mutter', 'kwin'):
    sys.exit('unknown backend %s' % backend)
compositor = importlib.import_module(backend)
what = args[0]
if what == 'shot':
    compositor.shot(args[1])
elif what in ('move', 'click'):
    getattr(compositor, what)(int(args[1]), int(args[2]))
elif what == 'keys':
    compositor.keys(args[1])
else:
    sys.exit('unknown command %s' % what)
