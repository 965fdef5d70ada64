"""Starts zenview on free ports for a test and collects what it logs."""

import os
import re
import subprocess
import threading
import time

# The command (build/zenview under CTest).
ZENVIEW = os.environ.get("ZENVIEW", os.path.join(os.path.dirname(__file__), "..", "..", "..", "build", "zenview"))


class Zenview:
    def __init__(self, *extra):
        self.process = subprocess.Popen([ZENVIEW, "--stream-port", "0", "--http-port", "0", *extra],
                                        stderr=subprocess.PIPE, text=True)
        self.lines = []
        self._lock = threading.Lock()
        self.stream_port = None
        self.http_port = None
        ready = threading.Event()

        def read():
            for line in self.process.stderr:
                with self._lock:
                    self.lines.append(line.rstrip("\n"))
                m = re.search(r"listening for zensim on \S+ port (\d+)", line)
                if m:
                    self.stream_port = int(m.group(1))
                m = re.search(r"page at http://[^:]+:(\d+)/", line)
                if m:
                    self.http_port = int(m.group(1))
                    ready.set()
            ready.set()

        self._reader = threading.Thread(target=read, daemon=True)
        self._reader.start()
        if not ready.wait(10) or self.http_port is None:
            self.stop()
            raise RuntimeError("zenview did not start: %s" % "\n".join(self.lines))

    def log(self):
        with self._lock:
            return "\n".join(self.lines)

    def wait_for_log(self, pattern, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if re.search(pattern, self.log()):
                return True
            time.sleep(0.02)
        return False

    @property
    def url(self):
        return "http://127.0.0.1:%d/" % self.http_port

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._reader.join(5)
        self.process.stderr.close()
