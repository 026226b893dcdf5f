"""Debian's Chromium, headless, driven through its DevTools protocol: a phone's browser for the
remote's page. It reaches loopback only: every other host resolves to nothing and goes to a
closed proxy port."""

import base64
import itertools
import json
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.request

from desktop import wait_until

try:
    import websocket
except ImportError:
    # python3-websocket is installed for the system Python; it is pure Python and serves any 3.x.
    sys.path.append("/usr/lib/python3/dist-packages")
    import websocket

FLAGS = ["--headless=new", "--remote-debugging-port=0", "--no-first-run", "--no-default-browser-check",
         "--disable-gpu", "--no-sandbox", "--disable-extensions", "--disable-sync",
         "--disable-background-networking", "--disable-component-update", "--disable-default-apps",
         "--disable-domain-reliability", "--metrics-recording-only", "--no-pings",
         "--proxy-server=127.0.0.1:9", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
         "--hide-scrollbars", "--font-render-hinting=none", "--password-store=basic"]


class PageError(Exception):
    pass


class Chromium:
    """One browser with one tab, sized as a phone."""

    def __init__(self, width=360, height=640):
        self.profile = tempfile.mkdtemp(prefix="tavi-chromium-")
        self.log = open(os.path.join(self.profile, "chromium.log"), "wb")
        self.proc = subprocess.Popen(["chromium", *FLAGS, f"--user-data-dir={self.profile}", "about:blank"],
                                     stdout=self.log, stderr=subprocess.STDOUT)
        self.ids = itertools.count(1)
        self.ws = None
        try:
            self.ws = websocket.create_connection(self._page_socket(), timeout=30, suppress_origin=True)
            self.call("Emulation.setDeviceMetricsOverride",
                      width=width, height=height, deviceScaleFactor=1, mobile=True)
            self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
            self.call("Page.enable")
        except Exception:
            self.close()
            raise

    def _page_socket(self):
        port_file = os.path.join(self.profile, "DevToolsActivePort")

        def port_line():
            # Chromium writes the port, then a newline and the browser's path.
            try:
                with open(port_file) as f:
                    text = f.read()
            except FileNotFoundError:
                return None
            return text.split("\n")[0] if "\n" in text else None

        line = wait_until(lambda: port_line() or self.proc.poll() is not None, timeout=30)
        assert self.proc.poll() is None, "Chromium quit at once"
        assert line, "Chromium opened no DevTools port"
        port = int(line)

        def page():
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10) as r:
                pages = [t for t in json.load(r) if t.get("type") == "page"]
            return pages[0]["webSocketDebuggerUrl"] if pages else None

        url = wait_until(page, timeout=30)
        assert url, "Chromium shows no tab"
        return url

    def call(self, method, **params):
        number = next(self.ids)
        self.ws.send(json.dumps({"id": number, "method": method, "params": params}))
        while True:
            answer = json.loads(self.ws.recv())
            if answer.get("id") != number:
                continue  # an event: nothing here listens to them
            if "error" in answer:
                raise PageError(f"{method}: {answer['error']}")
            return answer.get("result", {})

    def open(self, url):
        self.call("Page.navigate", url=url)
        assert wait_until(lambda: self.evaluate("document.readyState") == "complete", timeout=30), url

    def evaluate(self, expression):
        """The value of a script expression in the page (awaited when it is a promise)."""
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise PageError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def text(self, selector):
        return self.evaluate(f"(e => e ? e.textContent : null)(document.querySelector({json.dumps(selector)}))")

    def wait_for(self, expression, timeout=20):
        return wait_until(lambda: self.evaluate(expression), timeout=timeout, step=0.1)

    def tap(self, selector):
        """A touch on the middle of the element, as a finger gives it."""
        box = self.evaluate(f"""(() => {{
            const r = document.querySelector({json.dumps(selector)}).getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];
        }})()""")
        point = {"x": box[0], "y": box[1]}
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[point])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        if self.ws:
            self.ws.close()
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)
