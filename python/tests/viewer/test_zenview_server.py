"""zenview's server: the stream it accepts, what it refuses, where it listens."""

import json
import socket
import subprocess
import unittest
import urllib.error
import urllib.request

from .zenview_process import ZENVIEW, Zenview

HEADER = b"\n\n\n\t<header formatVersion = \"1.0\">\n\t\t<agents>1</agents>\n\t\t<seed>0</seed>\n" \
         b"\t\t<frameRate>8.000000</frameRate>\n\t</header>\n"
GEOMETRY = b"\t<geometry>\n\t</geometry>\n"


def frame(n):
    return b"<frame ID=\"%d\">\n<agent ID=\"1\"\txPos=\"1.00\"\tyPos=\"2.00\"\tradiusA=\"20.00\"\t" \
           b"radiusB=\"20.00\"\tellipseOrientation=\"0.00\" ellipseColor=\"255\"/>\n</frame>\n" % n


def message(block):
    return b"%d\n" % len(block) + block


class ZenviewServer(unittest.TestCase):
    def setUp(self):
        self.zenview = Zenview()

    def tearDown(self):
        self.zenview.stop()

    def send(self, data):
        with socket.create_connection(("127.0.0.1", self.zenview.stream_port), timeout=5) as s:
            s.sendall(data)

    def status(self):
        with urllib.request.urlopen(self.zenview.url + "status", timeout=5) as r:
            return json.load(r)

    def wait_closed(self, count):
        self.assertTrue(self.zenview.wait_for_log(r"stream connection %d closed" % count), self.zenview.log())

    def test_a_run_is_kept_for_the_pages(self):
        self.send(message(HEADER) + message(GEOMETRY) + message(frame(0)) + message(frame(1)) + message(b"\n"))
        self.wait_closed(1)
        self.assertEqual(self.status(), {"connections": 1, "blocks": 5, "frames": 2, "dropped_frames": 0,
                                         "replay_bytes": self.status()["replay_bytes"], "refused_connections": 0,
                                         "finished": True, "errors": 0, "pages": 0})

    def test_malformed_input_is_an_error_of_its_connection_only(self):
        cases = [
            ("length line not a number", b"abc\n" + message(frame(0)),
             r"stream connection 1: the length line 'abc\\n' is not a number; connection closed"),
            ("length larger than what follows", b"100\n" + frame(0)[:40],
             r"stream connection 2: the length line announced 100 bytes, the stream ended after 40"),
            ("block not XML", message(b"<frame ID=\"1\"><agent</frame>") + message(HEADER),
             r"stream connection 3: block 1 is not XML \(.*\); block skipped"),
            ("negative length", b"-5\nhello", r"stream connection 4: the length line '-5\\n' is not a number"),
            ("length beyond the limit", b"99999999999999999999\n",
             r"stream connection 5: a block of 99999999999999999999 bytes is larger than the limit"),
            ("element of another kind", message(b"<script>x</script>"),
             r"stream connection 6: block 1 is unexpected element <script>; block skipped"),
        ]
        for number, (name, data, logged) in enumerate(cases, 1):
            with self.subTest(name):
                self.send(data)
                self.wait_closed(number)
                self.assertRegex(self.zenview.log(), "ERROR: \t" + logged)
        self.assertEqual(self.status()["errors"], len(cases))
        # The header after the bad block of connection 3 was taken; the server still serves.
        self.send(message(HEADER) + message(GEOMETRY) + message(frame(0)))
        self.wait_closed(len(cases) + 1)
        self.assertEqual(self.status()["frames"], 1)
        self.assertIsNone(self.zenview.process.poll())

    def test_pages_get_the_run_so_far_and_every_new_block(self):
        self.send(message(HEADER) + message(GEOMETRY))
        self.wait_closed(1)
        events = urllib.request.urlopen(self.zenview.url + "events", timeout=5)
        self.assertEqual(events.headers["Content-Type"], "text/event-stream")
        received = []
        for _ in range(2):
            line = events.readline()
            received.append(json.loads(line[len(b"data: "):]))
            self.assertEqual(events.readline(), b"\n")
        self.send(message(HEADER) + message(frame(3)))
        for _ in range(2):
            received.append(json.loads(events.readline()[len(b"data: "):]))
            events.readline()
        events.close()
        self.assertEqual([e["kind"] for e in received], ["header", "geometry", "header", "frame"])
        self.assertEqual(received[1]["text"], GEOMETRY.decode())
        self.assertEqual(received[3]["text"], frame(3).decode())

    def test_a_second_live_stream_is_refused_while_the_first_is_open(self):
        first = socket.create_connection(("127.0.0.1", self.zenview.stream_port), timeout=5)
        try:
            first.sendall(message(HEADER) + message(GEOMETRY) + message(frame(0)))
            self.assertTrue(self.zenview.wait_for_log(r"stream connection 1 from"), self.zenview.log())
            self.send(message(HEADER) + message(GEOMETRY) + message(frame(7)) + message(frame(8)))
            self.wait_closed(2)
            self.assertRegex(self.zenview.log(), r"WARNING: \tstream connection 2: a run is already streaming on "
                                                 r"connection 1; this one is refused")
            self.assertEqual(self.status()["frames"], 1)
            first.sendall(message(frame(1)) + message(b"\n"))
        finally:
            first.close()
        self.wait_closed(1)
        self.assertEqual(self.status()["frames"], 2)
        # Once the first has ended, the next run is taken.
        self.send(message(HEADER) + message(frame(0)))
        self.wait_closed(3)
        self.assertEqual(self.status()["frames"], 1)


    def test_only_the_page_files_are_served(self):
        for path, status in [("", 200), ("zenview.js", 200), ("zenview.css", 200), ("../server.py", 404),
                             ("web/index.html", 404), ("%2e%2e/server.py", 404)]:
            with self.subTest(path):
                try:
                    with urllib.request.urlopen(self.zenview.url + path, timeout=5) as r:
                        code = r.status
                except urllib.error.HTTPError as e:
                    code = e.code
                self.assertEqual(code, status)

    def test_listens_on_this_machine_only(self):
        self.assertRegex(self.zenview.log(), r"listening for zensim on 127\.0\.0\.1 port")
        # 127.0.0.2 is this machine too, but not the address zenview is bound to.
        for port in (self.zenview.stream_port, self.zenview.http_port):
            with self.assertRaises(OSError):
                socket.create_connection(("127.0.0.2", port), timeout=2).close()


class ZenviewCommandLine(unittest.TestCase):
    def test_help(self):
        r = subprocess.run([ZENVIEW, "--help"], capture_output=True, text=True, timeout=10)
        self.assertEqual(r.returncode, 0)
        self.assertIn("usage: zenview", r.stdout)
        self.assertIn("--streaming-port", r.stdout)

    def test_bad_ports_are_refused(self):
        for port in ("-1", "70000", "x"):
            with self.subTest(port):
                r = subprocess.run([ZENVIEW, "--stream-port", port], capture_output=True, text=True, timeout=10)
                self.assertEqual(r.returncode, 2)
                self.assertIn("error", r.stderr)

    def test_a_port_in_use_ends_with_status_1(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            s.listen()
            r = subprocess.run([ZENVIEW, "--stream-port", str(s.getsockname()[1]), "--http-port", "0"],
                               capture_output=True, text=True, timeout=10)
        self.assertEqual(r.returncode, 1)
        self.assertIn("ERROR: \tcannot listen on 127.0.0.1", r.stderr)


class ZenviewReplayBudget(unittest.TestCase):
    def setUp(self):
        self.zenview = Zenview("--replay-mb", "1")

    def tearDown(self):
        self.zenview.stop()

    def test_frames_beyond_the_budget_are_dropped_from_the_replay_with_a_note(self):
        # 3 MB of frames against a budget of 1 MB: the replay keeps the last MB.
        big = b"<frame ID=\"%d\">\n" + b"<agent ID=\"1\"\txPos=\"1.00\"\tyPos=\"2.00\"\tradiusA=\"20.00\"\t" \
              b"radiusB=\"20.00\"\tellipseOrientation=\"0.00\" ellipseColor=\"255\"/>\n" * 100 + b"</frame>\n"
        data = message(HEADER) + message(GEOMETRY) + b"".join(message(big % n) for n in range(300))
        with socket.create_connection(("127.0.0.1", self.zenview.stream_port), timeout=5) as s:
            s.sendall(data)
        self.assertTrue(self.zenview.wait_for_log(r"stream connection 1 closed"), self.zenview.log())
        with urllib.request.urlopen(self.zenview.url + "status", timeout=5) as r:
            status = json.load(r)
        self.assertGreater(status["dropped_frames"], 150)
        self.assertLessEqual(status["replay_bytes"], 1 << 20)
        self.assertEqual(status["frames"] + status["dropped_frames"], 300)
        self.assertRegex(self.zenview.log(), r"WARNING: \tthe frames of the current run exceed the replay budget of 1 MB")
        events = urllib.request.urlopen(self.zenview.url + "events", timeout=5)
        kinds = []
        for _ in range(4):
            kinds.append(json.loads(events.readline()[len(b"data: "):])["kind"])
            events.readline()
        events.close()
        self.assertEqual(kinds, ["header", "geometry", "note", "frame"])


class ZenviewServerOptions(unittest.TestCase):
    def test_version(self):
        proc = subprocess.run([ZENVIEW, "--version"], capture_output=True, text=True, timeout=30)
        self.assertEqual(proc.returncode, 0)
        self.assertRegex(proc.stdout, r"^zenview \d+\.\d+\.\d+ \(source commit ([0-9a-f]{12}|unknown)\)\n$")


if __name__ == "__main__":
    unittest.main()
