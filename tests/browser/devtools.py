"""A headless Chromium driven through its DevTools protocol over a pipe
(--remote-debugging-pipe: commands on the browser's fd 3, replies and
events on its fd 4, each a JSON text ended by a NUL byte), with nothing
but Python's standard library.

    with Browser(find_chromium(), profile_dir) as b:
        page = b.open("file:///tmp/page.html")
        page.evaluate("1 + 1")          # 2
        page.errors                     # console errors and exceptions so far
        page.screenshot_element("#chart", "chart.png")
"""

import base64
import fcntl
import json
import os
import select
import shutil
import subprocess
import time

CHROMIUM_NAMES = ("chromium", "chromium-browser")


def find_chromium():
    """The browser: $CHROMIUM if set (a path or a name on the PATH), else
    chromium on the PATH; None when there is none."""
    given = os.environ.get("CHROMIUM")
    if given:
        return shutil.which(given) or (given if os.access(given, os.X_OK) else None)
    for name in CHROMIUM_NAMES:
        path = shutil.which(name)
        if path:
            return path
    return None


class ProtocolError(RuntimeError):
    pass


class Browser:
    """One headless browser with an empty profile of its own."""

    def __init__(self, binary, profile_dir, timeout=30.0):
        """profile_dir: a new empty folder for the browser's profile (made if missing)"""
        os.makedirs(profile_dir, exist_ok=True)
        self.timeout = timeout
        self._next_id = 0
        self._buffer = b""
        self._events = []
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()

        def fds_3_and_4():
            # the browser reads fd 3 and writes fd 4; high copies first, so
            # that no pipe end is overwritten before it is moved
            a = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            b = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(a, 3)
            os.dup2(b, 4)

        args = [binary, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-extensions", "--user-data-dir=" + profile_dir, "--remote-debugging-pipe",
                "about:blank"]
        if os.geteuid() == 0:
            # Chromium's sandbox refuses to run as root
            args.append("--no-sandbox")
        self.log = open(os.path.join(profile_dir, "chromium.log"), "wb")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                        preexec_fn=fds_3_and_4, close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._out = to_browser_w
        self._in = from_browser_r

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.process.poll() is None:
            try:
                self.call("Browser.close", timeout=5.0)
            except (ProtocolError, OSError):
                pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for fd in (self._out, self._in):
            try:
                os.close(fd)
            except OSError:
                pass
        self.log.close()

    def _send(self, message):
        data = json.dumps(message).encode() + b"\0"
        while data:
            n = os.write(self._out, data)
            data = data[n:]

    def _receive(self, deadline):
        """The next message, or None at the deadline."""
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self._in], [], [], left)
            if not ready:
                return None
            chunk = os.read(self._in, 1 << 16)
            if not chunk:
                raise ProtocolError("the browser closed its pipe (see %s)" % self.log.name)
            self._buffer += chunk
        text, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, params=None, session=None, timeout=None):
        """Sends a command and waits for its reply; events meanwhile are kept."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self._send(message)
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            reply = self._receive(deadline)
            if reply is None:
                raise ProtocolError("no reply to %s within %s s" % (method, timeout or self.timeout))
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise ProtocolError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            if "method" in reply:
                self._events.append(reply)

    def events(self, session, method, wait=0.0):
        """The events of a method for the session so far (after waiting for more)."""
        deadline = time.monotonic() + wait
        while True:
            message = self._receive(deadline)
            if message is None:
                break
            if "method" in message:
                self._events.append(message)
        return [e for e in self._events if e.get("sessionId") == session and e["method"] == method]

    def open(self, url, width=1100, height=900):
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session)
        for method in ("Runtime.enable", "Log.enable", "Page.enable"):
            self.call(method, session=session)
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False}, session=session)
        self.call("Page.navigate", {"url": url}, session=session)
        deadline = time.monotonic() + self.timeout
        while not self.events(session, "Page.loadEventFired", wait=0.1):
            if time.monotonic() > deadline:
                raise ProtocolError("the page did not load within %s s: %s" % (self.timeout, url))
        return page


class Page:
    """One tab of the browser."""

    def __init__(self, browser, session):
        self.browser = browser
        self.session = session

    def evaluate(self, expression):
        """The value of a JavaScript expression (promises awaited); an exception raises."""
        result = self.browser.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                        "awaitPromise": True}, session=self.session)
        if "exceptionDetails" in result:
            raise ProtocolError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, timeout=10.0):
        """Waits until the expression is true; its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise ProtocolError("still false after %s s: %s" % (timeout, expression))
            time.sleep(0.05)

    @property
    def errors(self):
        """Every console error, uncaught exception and error log entry so far, as text."""
        b = self.browser
        out = []
        for e in b.events(self.session, "Runtime.exceptionThrown"):
            details = e["params"]["exceptionDetails"]
            out.append("exception: %s %s" % (details.get("text"), details.get("exception", {}).get("description", "")))
        for e in b.events(self.session, "Runtime.consoleAPICalled"):
            if e["params"]["type"] in ("error", "assert"):
                out.append("console.%s: %s" % (e["params"]["type"],
                                               " ".join(str(a.get("value", a.get("description")))
                                                        for a in e["params"]["args"])))
        for e in b.events(self.session, "Log.entryAdded"):
            if e["params"]["entry"]["level"] == "error":
                out.append("log: %s" % e["params"]["entry"]["text"])
        return out

    def screenshot_element(self, selector, path):
        """A PNG of the element's box, written to path; its size."""
        box = self.evaluate(
            "(function () { var e = document.querySelector(%s); e.scrollIntoView(); var r = e.getBoundingClientRect();"
            " return {x: r.left + window.scrollX, y: r.top + window.scrollY, width: r.width, height: r.height}; }())"
            % json.dumps(selector))
        shot = self.browser.call("Page.captureScreenshot",
                                 {"format": "png", "captureBeyondViewport": True,
                                  "clip": dict(box, scale=1)}, session=self.session)
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        return box["width"], box["height"]
