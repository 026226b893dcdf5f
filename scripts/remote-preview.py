#!/usr/bin/env python3
"""The phone remote's page without the program: serves Skin/remote on loopback with the remote's
HTTP API over a timer of its own, for working on the page in a browser.

  scripts/remote-preview.py [--edition kr|global]   prints the pairing link and serves until Ctrl+C
  scripts/remote-preview.py --shots DIR             a 360x640 screenshot of every state of the page
                                                    in both editions (phone-<edition>-<state>.png)
"""

import argparse
import json
import math
import os
import secrets
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PAGES = {"/": ("index.html", "text/html; charset=utf-8"),
         "/remote.js": ("remote.js", "text/javascript; charset=utf-8"),
         "/remote.css": ("remote.css", "text/css; charset=utf-8")}
PAGE_HEADERS = {
    "Content-Security-Policy": "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
                               "img-src 'self' data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'",
    "Referrer-Policy": "no-referrer", "X-Content-Type-Options": "nosniff", "Cache-Control": "no-store"}
KEEP_ALIVE_S = 30
COMMAND_BURST, COMMANDS_PER_S = 5, 3


class Desk:
    """A timer as the page sees it: minutes left to an end on the clock, a label, the music switch."""

    def __init__(self, edition):
        self.edition = edition
        self.changed = threading.Condition()
        self.version = 0
        self.phase, self.end, self.label = "hidden", None, None
        self.music = {"on": False, "title": "Lo-fi beats to practise to"}
        self.token = secrets.token_urlsafe(32)
        self.closing = False
        self.bucket, self.filled = COMMAND_BURST, time.monotonic()

    def allow(self):
        """The remote's limit on commands: a burst of five, then three a second."""
        now = time.monotonic()
        self.bucket = min(COMMAND_BURST, self.bucket + (now - self.filled) * COMMANDS_PER_S)
        self.filled = now
        if self.bucket < 1:
            return False
        self.bucket -= 1
        return True

    def state(self):
        with self.changed:
            state = {"phase": self.phase, "remain": self.remain(), "edition": self.edition,
                     "music": dict(self.music)}
            if self.end is not None:
                state["end"] = time.strftime("%-I:%M %p" if self.edition == "global" else "%-I:%M",
                                             time.localtime(self.end))
            if self.label:
                state["label"] = self.label
            return state

    def remain(self):
        if self.phase != "run":
            return 0
        return max(0, math.ceil((self.end - time.time()) / 60))

    def set(self, **fields):
        with self.changed:
            for name, value in fields.items():
                setattr(self, name, value)
            self.version += 1
            self.changed.notify_all()

    def start(self, minutes, label=None):
        self.set(phase="run", end=(math.floor(time.time() / 60) + minutes) * 60, label=label)

    def run(self, action, value):
        if action == "start" and isinstance(value, dict) and isinstance(value.get("min"), (int, float)):
            label = value.get("label")
            self.start(max(1, min(180, int(value["min"]))), label[:20] if isinstance(label, str) and label else None)
        elif action == "adjust" and isinstance(value, int) and value != 0 and abs(value) <= 180:
            if self.phase == "run":
                self.set(end=max(math.ceil(time.time() / 60) * 60, self.end + value * 60))
            elif value > 0:
                self.start(value)
        elif action == "finish":
            self.set(phase="hidden", end=None, label=None)
        elif action == "musicOn" and isinstance(value, bool):
            self.set(music=dict(self.music, on=value))
        else:
            return False
        return True

    def new_code(self):
        self.set(token=secrets.token_urlsafe(32))

    def close_streams(self):
        self.set(closing=True)


def handler_for(desk, lang):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def answer(self, status, body, content_type="application/json", headers=None):
            data = body.encode() if isinstance(body, str) else body
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            for name, value in (headers or {"Cache-Control": "no-store"}).items():
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(data)

        def refuse(self, status, reason, headers=None):
            self.answer(status, json.dumps({"error": reason}), headers=dict(headers or {}, **{"Cache-Control": "no-store"}))

        def paired(self):
            if self.headers.get("Authorization", "") == "Bearer " + desk.token:
                return True
            self.refuse(401, "missing or wrong token", {"WWW-Authenticate": "Bearer"})
            return False

        def do_GET(self):
            if self.path in PAGES:
                name, content_type = PAGES[self.path]
                with open(os.path.join(SOURCE, "Skin", "remote", name), "rb") as f:
                    body = f.read()
                if name == "index.html":
                    body = body.replace(b"{{lang}}", lang.encode())
                self.answer(200, body, content_type, PAGE_HEADERS)
            elif self.path == "/api/state":
                if self.paired():
                    self.answer(200, json.dumps(desk.state(), ensure_ascii=False))
            elif self.path == "/api/events":
                if self.paired():
                    self.follow()
            else:
                self.refuse(404, "not found")

        def do_POST(self):
            if self.path != "/api/command":
                self.refuse(405 if self.path in PAGES or self.path.startswith("/api/") else 404, "wrong method")
                return
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            if not self.paired():
                return
            if not desk.allow():
                self.refuse(429, "too many commands", {"Retry-After": "1"})
                return
            try:
                command = json.loads(body)
            except ValueError:
                self.refuse(400, "bad JSON")
                return
            if not isinstance(command, dict) or not desk.run(command.get("a"), command.get("v")):
                self.refuse(400, "bad command")
                return
            self.answer(200, json.dumps(desk.state(), ensure_ascii=False))

        def follow(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/event-stream")
            self.send_header("Cache-Control", "no-store")
            self.send_header("Connection", "close")
            self.end_headers()
            token, seen = desk.token, -1
            try:
                while True:
                    with desk.changed:
                        if seen == desk.version:
                            desk.changed.wait(KEEP_ALIVE_S)
                        if desk.closing or desk.token != token:
                            return
                        fresh, seen = seen != desk.version, desk.version
                    text = "data: " + json.dumps(desk.state(), ensure_ascii=False) + "\n\n" if fresh else ": keep-alive\n\n"
                    self.wfile.write(text.encode())
                    self.wfile.flush()
            except OSError:
                pass
            finally:
                self.close_connection = True

    return Handler


class Preview:
    """The page's server on a loopback port; stop() takes the laptop away, start() brings it back."""

    def __init__(self, edition):
        self.desk = Desk(edition)
        self.lang = "en" if edition == "global" else "ko"
        self.port = None
        self.server = None

    def start(self):
        self.desk.set(closing=False)
        self.server = ThreadingHTTPServer(("127.0.0.1", self.port or 0), handler_for(self.desk, self.lang))
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.desk.close_streams()
        self.server.shutdown()
        self.server.server_close()

    def link(self):
        return f"http://127.0.0.1:{self.port}/#{self.desk.token}"


def shots(folder):
    sys.path.insert(0, os.path.join(SOURCE, "tests", "integration"))
    from browser import Chromium

    os.makedirs(folder, exist_ok=True)
    for edition in ("kr", "global"):
        preview = Preview(edition)
        preview.start()
        browser = Chromium()
        try:
            def shot(name, ready):
                assert browser.wait_for(ready), f"{edition} {name}: the page never showed it"
                browser.evaluate("document.activeElement && document.activeElement.blur()")
                time.sleep(0.8)  # the phase colours fade in over 0.6 s
                path = os.path.join(folder, f"phone-{edition}-{name}.png")
                browser.screenshot(path)
                print(path)

            browser.open(preview.link())
            shot("idle", "document.body.classList.contains('phase-hidden')")
            preview.desk.set(music={"on": True, "title": "Lo-fi beats to practise to"})
            preview.desk.start(14, "모둠 토론" if edition == "kr" else "Group work")
            shot("run", "document.getElementById('big').textContent === '14'")
            preview.desk.start(8, "모둠 토론" if edition == "kr" else "Group work")
            shot("amber", "document.body.classList.contains('l10')")
            preview.desk.start(3)
            shot("red", "document.body.classList.contains('l5')")
            browser.evaluate("for (let i = 0; i < 7; i++) setTimeout(() => document.querySelector('[data-v=\"1\"]').click(), i * 60)")
            shot("too-fast", "!document.getElementById('notice').hidden")
            browser.wait_for("document.getElementById('notice').hidden")
            preview.desk.start(3)
            preview.desk.set(phase="end")
            shot("end", "document.body.classList.contains('phase-end')")
            preview.stop()
            shot("lost", "document.body.classList.contains('screen-lost')")
            preview.start()
            shot("reconnected", "document.body.classList.contains('screen-live')")
            preview.desk.new_code()
            shot("pair-again", "document.body.classList.contains('screen-unpaired')")
        finally:
            browser.close()
            preview.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--edition", choices=("kr", "global"), default="kr")
    parser.add_argument("--shots", metavar="DIR")
    args = parser.parse_args()
    if args.shots:
        shots(args.shots)
        return
    preview = Preview(args.edition)
    preview.start()
    print(preview.link(), flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        preview.stop()


if __name__ == "__main__":
    main()
