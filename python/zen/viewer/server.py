"""zenview: watch ZEN runs in a browser.

Listens on a TCP port for the trajectory stream of zensim (--streaming-port): messages of a
decimal length line ("1234\\n") followed by that many bytes, each one XML block (header,
geometry, frame, or the empty footer). Serves a web page over HTTP and pushes every received
block to the open pages as Server-Sent Events. The page also opens trajectory files from disk.
Only the Python standard library is used (asyncio).
"""

import argparse
import asyncio
import json
import os
import signal
import sys
import xml.etree.ElementTree as ET

from ..version import version_text

WEB_DIR = os.path.join(os.path.dirname(os.path.realpath(__file__)), "web")
STATIC_FILES = {
    "/": ("index.html", "text/html; charset=utf-8"),
    "/index.html": ("index.html", "text/html; charset=utf-8"),
    "/zenview.js": ("zenview.js", "text/javascript; charset=utf-8"),
    "/zenview.css": ("zenview.css", "text/css; charset=utf-8"),
}
BLOCK_KINDS = ("header", "geometry", "frame")
MAX_REQUEST_BYTES = 16384
KEEPALIVE_SECONDS = 15.0


def log(level, message):
    print("%s: \t%s" % (level, message), file=sys.stderr, flush=True)


class MalformedBlock(Exception):
    """A block that is not one header, geometry or frame element (nor the footer: empty, or runEnd)."""


def classify(block):
    """The kind of a received block: 'header', 'geometry', 'frame' or 'footer'."""
    try:
        text = block.decode("utf-8")
    except UnicodeDecodeError as e:
        raise MalformedBlock("not UTF-8 text (%s)" % e) from None
    if not text.strip():
        return "footer", text
    # Wrapped in an element of its own: a block with a document type declaration (and so with
    # entity definitions) is not well formed and is refused by the parser.
    try:
        root = ET.fromstring("<block>" + text + "</block>")
    except ET.ParseError as e:
        raise MalformedBlock("not XML (%s)" % e) from None
    children = list(root)
    if len(children) != 1 or (root.text or "").strip() or (children[0].tail or "").strip():
        raise MalformedBlock("not a single element")
    if children[0].tag == "runEnd":
        return "footer", text   # the footer with the end of the run
    if children[0].tag not in BLOCK_KINDS:
        raise MalformedBlock("unexpected element <%s>" % children[0].tag)
    return children[0].tag, text


class Hub:
    """The blocks of the run being watched, and the pages that watch it.

    The replay buffer (what a page opened later is sent first) holds the header, the geometry and
    the frames of the current run up to budget bytes; beyond it the oldest frames are dropped from
    the buffer (never from pages already open), and pages are told so by a "note" event. One run
    streams at a time: a header from a second connection while the first is still open is refused,
    and that connection's blocks are dropped."""

    def __init__(self, budget=64 << 20):
        self.budget = budget    # bytes of frames kept for replay
        self.head = []          # header and geometry events of the current run
        self.frames = []        # frame events kept for replay, oldest first
        self.frame_bytes = 0
        self.dropped = 0        # frames dropped from the replay buffer in the current run
        self.tail = []          # the footer event, once received
        self.current = None     # stream connection of the current run
        self.open = set()       # stream connections not yet closed
        self.refused = set()    # connections refused while another run streams
        self.pages = set()      # one queue per open page
        self.errors = 0
        self.connections = 0
        self.finished = False

    @property
    def history(self):
        """The events a page opened now is sent first, in order."""
        note = [self._note()] if self.dropped else []
        return self.head + note + self.frames + self.tail

    def _note(self):
        text = ("the first %d frames of this run were dropped from the replay buffer (budget %d MB): "
                "the replay starts later" % (self.dropped, self.budget >> 20))
        return "data: " + json.dumps({"kind": "note", "text": text}) + "\n\n"

    def closed(self, connection):
        self.open.discard(connection)
        self.refused.discard(connection)

    def publish(self, connection, kind, text):
        if connection in self.refused:
            return
        if kind == "header":
            if self.current is not None and self.current != connection and self.current in self.open \
                    and not self.finished:
                self.refused.add(connection)
                log("WARNING", "stream connection %d: a run is already streaming on connection %d; this one is "
                               "refused and its blocks dropped" % (connection, self.current))
                note = "data: " + json.dumps({"kind": "note", "text": "a second simulator tried to stream "
                                              "(connection %d) and was refused" % connection}) + "\n\n"
                for queue in self.pages:
                    queue.put_nowait(note)
                return
            # A new run (or the same run after a reconnection) starts afresh.
            self.current = connection
            self.head, self.frames, self.tail = [], [], []
            self.frame_bytes = 0
            self.dropped = 0
            self.finished = False
        elif connection != self.current:
            log("WARNING", "stream connection %d: %s block without a header first, dropped" % (connection, kind))
            return
        if kind == "footer":
            self.finished = True
        event = "data: " + json.dumps({"kind": kind, "text": text, "connection": connection}) + "\n\n"
        if kind == "frame":
            self.frames.append(event)
            self.frame_bytes += len(event)
            first_drop = self.dropped == 0
            while self.frame_bytes > self.budget and self.frames:
                self.frame_bytes -= len(self.frames.pop(0))
                self.dropped += 1
            if self.dropped and first_drop:
                log("WARNING", "the frames of the current run exceed the replay budget of %d MB: the oldest are "
                               "dropped from the replay buffer" % (self.budget >> 20))
                note = self._note()
                for queue in self.pages:
                    queue.put_nowait(note)
        elif kind == "footer":
            self.tail = [event]
        else:
            self.head.append(event)
        for queue in self.pages:
            queue.put_nowait(event)

    def status(self):
        return {
            "connections": self.connections,
            "blocks": len(self.head) + len(self.frames) + len(self.tail),
            "frames": len(self.frames),
            "dropped_frames": self.dropped,
            "replay_bytes": self.frame_bytes,
            "refused_connections": len(self.refused),
            "finished": self.finished,
            "errors": self.errors,
            "pages": len(self.pages),
        }


class StreamServer:
    """Reads the length-prefixed messages of zensim connections."""

    def __init__(self, hub, max_block):
        self.hub = hub
        self.max_block = max_block
        self.count = 0

    def error(self, connection, message):
        self.hub.errors += 1
        log("ERROR", "stream connection %d: %s" % (connection, message))

    async def handle(self, reader, writer):
        self.count += 1
        self.hub.connections += 1
        connection = self.count
        self.hub.open.add(connection)
        peer = writer.get_extra_info("peername")
        log("INFO", "stream connection %d from %s" % (connection, peer[0] if peer else "?"))
        blocks = 0
        try:
            while True:
                try:
                    line = await reader.readuntil(b"\n")
                except asyncio.IncompleteReadError as e:
                    if e.partial:
                        self.error(connection, "the stream ended inside a length line")
                    break
                except asyncio.LimitOverrunError:
                    self.error(connection, "the length line is too long; connection closed")
                    break
                digits = line[:-1]
                if not digits or not digits.isdigit() or not digits.isascii():
                    self.error(connection, "the length line %r is not a number; connection closed"
                               % line[:40].decode("latin-1"))
                    break
                length = int(digits)
                if length > self.max_block:
                    self.error(connection, "a block of %d bytes is larger than the limit of %d; connection closed"
                               % (length, self.max_block))
                    break
                try:
                    block = await reader.readexactly(length)
                except asyncio.IncompleteReadError as e:
                    self.error(connection, "the length line announced %d bytes, the stream ended after %d"
                               % (length, len(e.partial)))
                    break
                blocks += 1
                try:
                    kind, text = classify(block)
                except MalformedBlock as e:
                    self.error(connection, "block %d is %s; block skipped" % (blocks, e))
                    continue
                self.hub.publish(connection, kind, text)
        except (ConnectionError, OSError) as e:
            self.error(connection, "connection lost (%s)" % e)
        finally:
            writer.close()
            self.hub.closed(connection)
            log("INFO", "stream connection %d closed after %d blocks" % (connection, blocks))


class PageServer:
    """Serves the page, its files, the event stream and a status summary over HTTP."""

    def __init__(self, hub):
        self.hub = hub

    async def handle(self, reader, writer):
        try:
            request = await self.read_request(reader)
            if request is None:
                return
            method, path = request
            path = path.split("?", 1)[0]
            if method not in ("GET", "HEAD"):
                await self.respond(writer, 405, "text/plain", b"method not allowed\n")
            elif path == "/events":
                await self.events(writer)
            elif path == "/status":
                await self.respond(writer, 200, "application/json", json.dumps(self.hub.status()).encode(),
                                   method == "HEAD")
            elif path in STATIC_FILES:
                name, content_type = STATIC_FILES[path]
                with open(os.path.join(WEB_DIR, name), "rb") as f:
                    body = f.read()
                await self.respond(writer, 200, content_type, body, method == "HEAD")
            else:
                await self.respond(writer, 404, "text/plain", b"not found\n")
        except (ConnectionError, OSError, asyncio.IncompleteReadError, asyncio.LimitOverrunError):
            pass
        finally:
            writer.close()

    async def read_request(self, reader):
        head = b""
        while b"\r\n\r\n" not in head and b"\n\n" not in head:
            chunk = await reader.read(1024)
            if not chunk:
                return None
            head += chunk
            if len(head) > MAX_REQUEST_BYTES:
                return None
        words = head.split(b"\n", 1)[0].decode("latin-1").split()
        if len(words) < 2:
            return None
        return words[0], words[1]

    async def respond(self, writer, status, content_type, body, head_only=False):
        reasons = {200: "OK", 404: "Not Found", 405: "Method Not Allowed"}
        writer.write(("HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %d\r\n"
                      "Cache-Control: no-cache\r\nConnection: close\r\n\r\n"
                      % (status, reasons[status], content_type, len(body))).encode())
        if not head_only:
            writer.write(body)
        await writer.drain()

    async def events(self, writer):
        writer.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                     b"Connection: keep-alive\r\n\r\n")
        queue = asyncio.Queue()
        for event in self.hub.history:
            queue.put_nowait(event)
        self.hub.pages.add(queue)
        try:
            while True:
                try:
                    event = await asyncio.wait_for(queue.get(), KEEPALIVE_SECONDS)
                except asyncio.TimeoutError:
                    event = ": keep-alive\n\n"
                writer.write(event.encode())
                await writer.drain()
        finally:
            self.hub.pages.discard(queue)


def parse_args(argv):
    parser = argparse.ArgumentParser(
        prog="zenview",
        description="Watch ZEN runs in a browser. Listens for the trajectory stream of zensim "
                    "(zensim --streaming-port=PORT) and serves a page that shows it live; the page "
                    "also opens finished trajectory files from disk (file picker or drag and drop).",
        epilog="Example: zenview, then zensim -q examples/building/ini.xml --streaming-port=8989, "
               "and open http://127.0.0.1:8080/ in a browser.")
    parser.add_argument("--stream-port", type=int, default=8989, metavar="PORT",
                        help="TCP port for the stream of zensim (default 8989; 0 picks a free one)")
    parser.add_argument("--http-port", type=int, default=8080, metavar="PORT",
                        help="HTTP port of the page (default 8080; 0 picks a free one)")
    parser.add_argument("--bind", default="127.0.0.1", metavar="ADDRESS",
                        help="address both ports listen on (default 127.0.0.1, this machine only; "
                             "0.0.0.0 for every interface)")
    parser.add_argument("--max-block", type=int, default=256 << 20, metavar="BYTES",
                        help="largest block accepted from the stream (default 268435456)")
    parser.add_argument("--replay-mb", type=int, default=64, metavar="MB",
                        help="memory for the frames a page opened later is sent (default 64); beyond it the "
                             "oldest frames are dropped from the replay, with a note on the page")
    parser.add_argument("--version", action="version", version=version_text("zenview"),
                        help="print the version and the source commit")
    args = parser.parse_args(argv)
    for name in ("stream_port", "http_port"):
        if not 0 <= getattr(args, name) <= 65535:
            parser.error("--%s must be between 0 and 65535" % name.replace("_", "-"))
    if args.max_block < 0:
        parser.error("--max-block must not be negative")
    if args.replay_mb < 1:
        parser.error("--replay-mb must be at least 1")
    return args


async def serve(args):
    hub = Hub(args.replay_mb << 20)
    streams = StreamServer(hub, args.max_block)
    pages = PageServer(hub)
    stream_server = await asyncio.start_server(streams.handle, args.bind, args.stream_port)
    page_server = await asyncio.start_server(pages.handle, args.bind, args.http_port)
    stream_port = stream_server.sockets[0].getsockname()[1]
    http_port = page_server.sockets[0].getsockname()[1]
    log("INFO", "listening for zensim on %s port %d" % (args.bind, stream_port))
    log("INFO", "page at http://%s:%d/" % (args.bind, http_port))
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGINT, signal.SIGTERM):
        loop.add_signal_handler(sig, stop.set)
    async with stream_server, page_server:
        await stop.wait()
    log("INFO", "zenview stopped")


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    try:
        asyncio.run(serve(args))
    except OSError as e:
        log("ERROR", "cannot listen on %s: %s" % (args.bind, e))
        return 1
    return 0

