#!/usr/bin/env python3
"""Drives the page of `zqrp designer` in a real headless Chromium over the DevTools protocol.

    python3 tests/tools/designer_browser_test.py ZQRP_BINARY ARTIFACT_DIR

Starts the designer on a copy of the built-in document layout, edits the layout in the page,
breaks and mends its XML, saves it, downloads it, and writes a screenshot of the page to
ARTIFACT_DIR/designer.png. Exits 0 when every step holds, 1 with the reason otherwise.
Needs Debian's chromium and python3-websocket (scripts/setup.sh --tests).
"""

import base64
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.request
from pathlib import Path

try:
    import websocket
except ImportError:
    # A python3 that is not Debian's (pyenv, a virtual environment) does not see Debian's modules.
    sys.path.append("/usr/lib/python3/dist-packages")
    import websocket

REPOSITORY = Path(__file__).resolve().parents[2]
BUILT_IN_LAYOUT = REPOSITORY / "resources" / "DocumentLayout.xml"

# The first picture: the server starts and draws once; a sanitized build takes seconds.
FIRST_PICTURE_SECONDS = 20
# A redraw after a change: the page waits 250 ms, then the server draws. A second on an
# ordinary build; three leave room for a sanitized one.
REDRAW_SECONDS = 3
# Starting the designer or Chromium, and one DevTools call.
START_SECONDS = 20
CALL_SECONDS = 30
# How long a saved answer may take, and how long each process gets to end.
SAVE_SECONDS = 10
STOP_SECONDS = 10
POLL_SECONDS = 0.05

VIEWPORT = {"width": 1400, "height": 900}
# The header text the test adds to the receipt's header format.
HEADER_TEXT = "DESIGNER TEST HEADER"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def utf16_offset(text, index):
    """The offset in JavaScript's string units of the character at text[index]."""
    return len(text[:index].encode("utf-16-le")) // 2


def line_of(text, index):
    return text.count("\n", 0, index) + 1


class Designer:
    """`zqrp designer LAYOUT`, with its output kept in a log file."""

    def __init__(self, binary, layout, log_path):
        self.log_path = log_path
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen(
            [binary, "designer", str(layout)],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.log)
        try:
            self.url = self._read_url()
        except BaseException:
            self.process.kill()
            self.process.wait()
            raise
        # The rest of its output goes to the log, so that a full pipe never blocks it.
        threading.Thread(target=self._drain, daemon=True).start()

    def _read_url(self):
        deadline = time.monotonic() + START_SECONDS
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            check(left > 0, "zqrp designer printed no line in %d s" % START_SECONDS)
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if not ready:
                continue
            byte = os.read(self.process.stdout.fileno(), 1)
            if not byte:
                raise Failure("zqrp designer ended before it printed its address (exit code %s)"
                              % self.process.wait(STOP_SECONDS))
            line += byte
        text = line.decode().strip()
        check(text.startswith("open http://127.0.0.1:") and "/?token=" in text,
              "zqrp designer's first line is not 'open http://127.0.0.1:PORT/?token=TOKEN': %r"
              % text)
        token = text.rsplit("=", 1)[1]
        check(len(token) == 32 and all(c in "0123456789abcdef" for c in token),
              "the token is not 32 lowercase hex characters: %r" % token)
        return text[len("open "):]

    def _drain(self):
        for chunk in iter(lambda: self.process.stdout.read1(4096), b""):
            self.log.write(chunk)
            self.log.flush()

    def stop(self):
        """Ends the designer with SIGTERM: its exit code, None when it had to be killed."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(STOP_SECONDS)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                return None
        return self.process.returncode


class Chromium:
    """A headless Chromium with a DevTools port, in a process group of its own."""

    def __init__(self, profile, log_path):
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen(
            ["chromium", "--headless=new", "--remote-debugging-port=0",
             "--user-data-dir=%s" % profile, "--no-sandbox", "--no-first-run",
             "--no-default-browser-check", "--disable-gpu", "--disable-extensions",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-default-apps", "--disable-domain-reliability",
             "--window-size=%d,%d" % (VIEWPORT["width"], VIEWPORT["height"]), "about:blank"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        self.port = self._read_port(Path(profile) / "DevToolsActivePort")

    def _read_port(self, path):
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            check(self.process.poll() is None,
                  "chromium ended at start (exit code %s)" % self.process.returncode)
            try:
                lines = path.read_text().splitlines()
                if lines and lines[0].strip().isdigit():
                    return int(lines[0])
            except FileNotFoundError:
                pass
            time.sleep(POLL_SECONDS)
        raise Failure("chromium wrote no %s in %d s" % (path, START_SECONDS))

    def page_socket_url(self):
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % self.port,
                                    timeout=CALL_SECONDS) as answer:
            targets = json.load(answer)
        pages = [t for t in targets if t.get("type") == "page"]
        check(pages, "chromium shows no page target: %r" % targets)
        return pages[0]["webSocketDebuggerUrl"]

    def stop(self):
        # Chromium runs helper processes: the whole group it leads is ended.
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()


class DevTools:
    """A DevTools protocol connection to one page."""

    def __init__(self, url):
        self.socket = websocket.create_connection(url, timeout=CALL_SECONDS,
                                                  suppress_origin=True)
        self.last_id = 0
        self.errors = []  # the page's uncaught exceptions and the errors its console shows

    def call(self, method, **params):
        self.last_id += 1
        self.socket.send(json.dumps({"id": self.last_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.last_id:
                if "error" in message:
                    raise Failure("DevTools %s failed: %s" % (method, message["error"]))
                return message.get("result", {})
            self._note_error(message.get("method"), message.get("params", {}))

    def _note_error(self, event, params):
        if event == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.errors.append(
                details.get("exception", {}).get("description") or details.get("text"))
        elif event == "Log.entryAdded" and params["entry"].get("level") == "error":
            entry = params["entry"]
            self.errors.append("%s: %s %s" % (entry.get("source"), entry.get("text"),
                                              entry.get("url", "")))
        elif event == "Runtime.consoleAPICalled" and params.get("type") == "error":
            self.errors.append(" ".join(str(argument.get("value", argument.get("description")))
                                        for argument in params.get("args", [])))

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise Failure("the page could not evaluate %s: %s" % (expression, json.dumps(
                result["exceptionDetails"])[:500]))
        return result["result"].get("value")

    def close(self):
        self.socket.close()


class Page:
    """What the test reads from and does in the designer's page."""

    SNAPSHOT = """(() => {
      const $ = (id) => document.getElementById(id);
      if (!$("pictures")) return null;  // the page is not there yet
      return {
        pageSrc: $("page-image").getAttribute("src") || "",
        escposSrc: $("escpos-image").getAttribute("src") || "",
        escposText: $("escpos-text").textContent,
        problems: Array.from($("problems").children, (item) => item.textContent),
        status: $("status").textContent,
        statusClass: $("status").className,
        outdated: $("pictures").classList.contains("outdated"),
        layout: $("layout-editor").value,
        saveDisabled: $("save-button").disabled,
      };
    })()"""

    def __init__(self, devtools):
        self.devtools = devtools

    def snapshot(self):
        return self.devtools.evaluate(self.SNAPSHOT)

    def wait_for(self, what, condition, seconds):
        """Polls the page until condition(snapshot) holds; returns that snapshot and the time."""
        start = time.monotonic()
        while True:
            snapshot = self.snapshot()
            if snapshot is not None and condition(snapshot):
                return snapshot, time.monotonic() - start
            if time.monotonic() - start > seconds:
                if snapshot is None:
                    raise Failure("%s: not within %s s; the designer's page did not load"
                                  % (what, seconds))
                shown = dict(snapshot, layout="(%d characters)" % len(snapshot["layout"]),
                             pageSrc=snapshot["pageSrc"][:60], escposSrc=snapshot["escposSrc"][:60])
                raise Failure("%s: not within %s s; the page shows %s"
                              % (what, seconds, json.dumps(shown, indent=1)))
            time.sleep(POLL_SECONDS)

    def select_in_layout(self, start, end):
        """Focuses the layout editor and selects text[start:end] (offsets in JavaScript units)."""
        self.devtools.evaluate(
            """(() => { const editor = document.getElementById("layout-editor");
                editor.focus(); editor.setSelectionRange(%d, %d); })()""" % (start, end))

    def type_text(self, text):
        self.devtools.call("Input.insertText", text=text)

    def press_backspace(self):
        key = {"key": "Backspace", "code": "Backspace", "windowsVirtualKeyCode": 8,
               "nativeVirtualKeyCode": 8}
        self.devtools.call("Input.dispatchKeyEvent", type="rawKeyDown", **key)
        self.devtools.call("Input.dispatchKeyEvent", type="keyUp", **key)

    def click(self, element_id):
        box = self.devtools.evaluate(
            """(() => { const r = document.getElementById(%s).getBoundingClientRect();
                return {x: r.x + r.width / 2, y: r.y + r.height / 2}; })()"""
            % json.dumps(element_id))
        for kind in ("mousePressed", "mouseReleased"):
            self.devtools.call("Input.dispatchMouseEvent", type=kind, x=box["x"], y=box["y"],
                               button="left", clickCount=1)

    def screenshot(self, path):
        picture = self.devtools.call("Page.captureScreenshot", format="png")
        Path(path).write_bytes(base64.b64decode(picture["data"]))

    def gutter_error_lines(self):
        return self.devtools.evaluate(
            """Array.from(document.querySelectorAll("#layout-pane .gutter-numbers > div"))
                 .map((number, index) => number.classList.contains("error") ? index + 1 : 0)
                 .filter((line) => line > 0)""")


def header_insertion(text):
    """Where a Text item goes in the header format of a fiscal receipt: as its last item, at
    the end of the line before the format's closing tag. Returns the offset and the text to
    insert there."""
    opening = '<Format Name="ReceiptH"'
    start = text.find(opening)
    check(start >= 0, "the built-in layout has no %s ...> format" % opening)
    closing = text.find("</Format>", start)
    check(closing >= 0 and "/>" not in text[start:text.index(">", start) + 1],
          "the built-in layout's ReceiptH format is not written with a closing tag")
    line_end = text.rindex("\n", 0, closing)
    indentation = text[text.rindex("\n", 0, start) + 1:start]
    return line_end, "\n%s  <Text>%s</Text>" % (indentation, HEADER_TEXT)


def run(binary, artifacts, work):
    original_bytes = BUILT_IN_LAYOUT.read_bytes()
    layout_path = work / "layout.xml"
    layout_path.write_bytes(original_bytes)
    original = original_bytes.decode("utf-8")
    passed = []

    designer = Designer(binary, layout_path, work / "designer.log")
    chromium = None
    devtools = None
    page = None
    try:
        chromium = Chromium(work / "profile", work / "chromium.log")
        devtools = DevTools(chromium.page_socket_url())
        page = Page(devtools)
        devtools.call("Runtime.enable")
        devtools.call("Log.enable")
        devtools.call("Page.enable")
        devtools.call("Emulation.setDeviceMetricsOverride", width=VIEWPORT["width"],
                      height=VIEWPORT["height"], deviceScaleFactor=1, mobile=False)
        devtools.call("Page.navigate", url=designer.url)

        # The first picture, drawn from the layout as it is on disk.
        first, seconds = page.wait_for(
            "the first picture", lambda s: s["pageSrc"] and s["escposSrc"],
            FIRST_PICTURE_SECONDS)
        check(first["pageSrc"].startswith("data:image/png;base64,"),
              "#page-image is not a PNG: %r" % first["pageSrc"][:60])
        check(first["problems"] == [], "problems with the built-in layout: %r" % first["problems"])
        check(not first["saveDisabled"], "#save-button is disabled for a layout file")
        shown = first["layout"]
        check(shown in (original, original.lstrip("\ufeff")),
              "#layout-editor does not hold layout.xml as it is on disk")
        passed.append("first picture in %.1f s" % seconds)

        # (1) A new text in the receipt's header: the page redraws with it.
        offset, insertion = header_insertion(shown)
        edited = shown[:offset] + insertion + shown[offset:]
        position = utf16_offset(shown, offset)
        page.select_in_layout(position, position)
        page.type_text(insertion)
        after_edit, seconds = page.wait_for(
            "the redraw after the header text was typed",
            lambda s: s["pageSrc"] != first["pageSrc"] and HEADER_TEXT in s["escposText"],
            REDRAW_SECONDS)
        check(after_edit["layout"] == edited,
              "#layout-editor does not hold the typed text where it was typed")
        check(after_edit["problems"] == [], "problems after the edit: %r" % after_edit["problems"])
        check(not after_edit["outdated"], "the pictures are marked outdated after a good redraw")
        passed.append("edit redrawn in %.1f s" % seconds)

        # (2) The header text loses its closing tag: the parser meets the format's closing tag
        # on the next line, the problem names that line, and the pictures stay the last good.
        closing = "</Text>"
        closing_at = edited.index(HEADER_TEXT, offset) + len(HEADER_TEXT)
        check(edited.startswith(closing, closing_at), "the typed text has no closing tag")
        broken = edited[:closing_at] + edited[closing_at + len(closing):]
        mismatch_at = broken.index("</", closing_at)
        expected_line = line_of(broken, mismatch_at)
        check(expected_line == line_of(broken, closing_at) + 1,
              "the format's closing tag is not on the line after the header text")
        page.select_in_layout(utf16_offset(edited, closing_at),
                              utf16_offset(edited, closing_at + len(closing)))
        page.press_backspace()
        after_break, seconds = page.wait_for(
            "a problem listed after the closing tag was deleted",
            lambda s: s["problems"], REDRAW_SECONDS)
        check(after_break["layout"] == broken, "#layout-editor does not hold the deleted tag's text")
        prefix = "layout:%d:" % expected_line
        check(any(problem.startswith(prefix) for problem in after_break["problems"]),
              "no problem at line %d (\"%s...\"): %r"
              % (expected_line, prefix, after_break["problems"]))
        check(expected_line in page.gutter_error_lines(),
              "line %d is not marked in the layout editor's gutter (marked: %r)"
              % (expected_line, page.gutter_error_lines()))
        check(after_break["pageSrc"] == after_edit["pageSrc"],
              "#page-image changed while the layout is broken")
        check(after_break["escposSrc"] == after_edit["escposSrc"],
              "#escpos-image changed while the layout is broken")
        check(after_break["outdated"], "the pictures are not marked as the last good ones")
        check("last good" in after_break["status"],
              "#status does not say the picture is the last good one: %r" % after_break["status"])
        passed.append("problem at line %d in %.1f s (%s)"
                      % (expected_line, seconds, after_break["problems"][0]))

        # (3) The tag typed back: a good picture again.
        page.select_in_layout(utf16_offset(broken, closing_at), utf16_offset(broken, closing_at))
        page.type_text(closing)
        mended, seconds = page.wait_for(
            "a good picture after the closing tag was typed back",
            lambda s: not s["problems"] and not s["outdated"], REDRAW_SECONDS)
        check(mended["layout"] == edited, "#layout-editor does not hold the mended text")
        check(mended["pageSrc"].startswith("data:image/png;base64,"), "#page-image has no PNG")
        check(HEADER_TEXT in mended["escposText"], "#escpos-text lacks the header text")
        check("good" in mended["statusClass"].split(), "#status is not good: %r" % mended["status"])
        passed.append("mended in %.1f s" % seconds)

        # (4) Save: the file holds the edited text, the .bak the file as it was.
        page.click("save-button")
        saved, _ = page.wait_for("the answer to Save",
                                 lambda s: s["status"].startswith("Saved"), SAVE_SECONDS)
        check(str(layout_path) in saved["status"],
              "#status does not name the saved file: %r" % saved["status"])
        on_disk = layout_path.read_bytes()
        check(on_disk == edited.encode("utf-8"),
              "layout.xml is not the edited text (%d bytes, expected %d)"
              % (len(on_disk), len(edited.encode("utf-8"))))
        backup = work / "layout.xml.bak"
        check(backup.is_file(), "no layout.xml.bak beside layout.xml")
        check(backup.read_bytes() == original_bytes,
              "layout.xml.bak is not the file as it was before Save")
        passed.append("saved: %s" % saved["status"])

        # Download: the document layout's text as a file named after it.
        downloads = work / "downloads"
        downloads.mkdir()
        devtools.call("Browser.setDownloadBehavior", behavior="allow",
                      downloadPath=str(downloads))
        page.click("download-button")
        downloaded = downloads / layout_path.name
        deadline = time.monotonic() + SAVE_SECONDS
        while not downloaded.is_file() and time.monotonic() < deadline:
            time.sleep(POLL_SECONDS)
        check(downloaded.is_file(), "Download wrote no %s in %d s (the folder holds %r)"
              % (downloaded.name, SAVE_SECONDS, sorted(p.name for p in downloads.iterdir())))
        check(downloaded.read_bytes() == edited.encode("utf-8"),
              "the downloaded %s is not the edited text" % downloaded.name)
        passed.append("downloaded %s" % downloaded.name)

        # (5) The page as it looks, for the README.
        artifacts.mkdir(parents=True, exist_ok=True)
        page.screenshot(artifacts / "designer.png")
        passed.append("screenshot %s" % (artifacts / "designer.png"))

        devtools.evaluate("0")  # reads the events that came after the last call
        check(not devtools.errors, "the page showed errors: %r" % devtools.errors)
    except BaseException:
        if page is not None:
            try:
                artifacts.mkdir(parents=True, exist_ok=True)
                page.screenshot(artifacts / "designer-failure.png")
                print("the page at the failure: %s" % (artifacts / "designer-failure.png"))
            except Exception:  # the screenshot only helps: its own failure is not reported
                pass
        raise
    finally:
        for line in passed:
            print("ok: " + line)
        if devtools is not None:
            devtools.close()
        if chromium is not None:
            chromium.stop()
        code = designer.stop()
    check(code is not None, "zqrp designer did not end within %d s of SIGTERM" % STOP_SECONDS)
    check(code == 0, "zqrp designer exited %d on SIGTERM (expected 0)" % code)


def main():
    if len(sys.argv) != 3:
        print("usage: designer_browser_test.py ZQRP_BINARY ARTIFACT_DIR", file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    artifacts = Path(sys.argv[2]).resolve()
    if shutil.which("chromium") is None:
        print("FAILED: chromium is not installed (scripts/setup.sh --tests installs it)")
        return 1
    work = Path(tempfile.mkdtemp(prefix="zqrp-designer-"))
    try:
        run(binary, artifacts, work)
    except Failure as failure:
        print("FAILED: %s" % failure)
        for name in ("designer.log", "chromium.log"):
            log = work / name
            if log.is_file():
                print("---- %s (end) ----" % name)
                print(log.read_text(errors="replace")[-3000:])
        return 1
    except Exception:
        traceback.print_exc()
        print("FAILED: the test itself broke (above)")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("designer browser test: 1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
