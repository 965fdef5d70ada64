"""zenview end to end in headless Chromium: a zensim run streamed live, then its trajectory file
opened from disk; both must show what the file holds. Saves a screenshot in the build folder."""

import os
import tempfile
import time
import unittest

from zen import runner
from zen.trajectory import read_trajectory
from zen.viewer import server

from .zenview_process import Zenview

ZENSIM = os.environ.get("ZENSIM", "zensim")
EXAMPLE = os.path.join(os.environ.get("ZEN_EXAMPLES", "examples"), "building", "ini.xml")
# Where the screenshot goes (the build folder under CTest); the trajectory file goes to a scratch folder.
OUTPUT = os.environ.get("ZEN_OUTPUT_DIR")
WEB_PAGE = os.path.join(server.WEB_DIR, "index.html")
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def start_browser(profile):
    # Debian's chromium, chromium-driver and python3-selenium (scripts/setup.sh installs them);
    # missing pieces fail the test instead of skipping it.
    for path in (CHROMIUM, CHROMEDRIVER):
        if not os.access(path, os.X_OK):
            raise RuntimeError("%s is missing: run scripts/setup.sh (packages chromium, chromium-driver)" % path)
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError as e:
        raise RuntimeError("python3-selenium is missing: run scripts/setup.sh (%s)" % e)
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=1400,900"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def expected_page(path):
    """What the page must show of a trajectory file."""
    traj = read_trajectory(path)
    return {"agents": traj.agents, "frameIds": list(traj.frame_ids), "nOfT": traj.counts(),
            "evacuated": traj.agents - traj.run_end["agents"]}


class ZenviewInTheBrowser(unittest.TestCase):
    def setUp(self):
        # The browser's profile and everything it and the run leave go to one scratch folder.
        self.scratch = tempfile.TemporaryDirectory(prefix="zenview-test-")
        self.addCleanup(self.scratch.cleanup)
        self.profile = os.path.join(self.scratch.name, "chromium")
        self.zenview = Zenview()
        self.addCleanup(self.zenview.stop)
        self.driver = start_browser(self.profile)
        self.addCleanup(self.driver.quit)

    def summary(self):
        return self.driver.execute_script("return window.zenview.summary();")

    def wait_for(self, condition, what, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            s = self.summary()
            if condition(s):
                return s
            time.sleep(0.05)
        self.fail("the page did not show %s: %r\nzenview log:\n%s" % (what, self.summary(), self.zenview.log()))

    def text(self, element_id):
        return self.driver.find_element("id", element_id).text

    def check_page_shows(self, expected):
        s = self.summary()
        self.assertEqual(s["frameIds"], expected["frameIds"])
        self.assertEqual(s["nOfT"], expected["nOfT"])
        self.assertEqual(s["agents"], expected["agents"])
        self.assertEqual(self.text("last-frame"), str(expected["frameIds"][-1]))
        self.assertEqual(self.text("agent-count"), str(expected["agents"]))
        # Two exits; everybody who left is counted at one, also those gone after the last frame.
        self.assertEqual(sorted(e["caption"] for e in s["exits"]), ["stair exit", "west exit"])
        self.assertTrue(all(e["total"] > 0 for e in s["exits"]), s["exits"])
        self.assertEqual(sum(e["total"] for e in s["exits"]), expected["evacuated"])
        self.assertEqual(s["evacuated"], expected["evacuated"])
        self.assertEqual((s["subrooms"], s["obstacles"]), (4, 1))

    def test_live_run_and_the_same_file_from_disk(self):
        self.driver.get(self.zenview.url)
        self.wait_for(lambda s: s["source"] == "live", "the live source")
        # Each frame as it arrives (the default plays the stream at real time).
        self.driver.find_element("css selector", "#speed option[value='asap']").click()
        trajectory = os.path.join(self.scratch.name, "zenview-test-trajectories.xml")
        run = runner.run(ZENSIM, EXAMPLE, ["-T", trajectory, "--streaming-port=%d" % self.zenview.stream_port,
                                           "-O", "127.0.0.1"], skip_progress=True, timeout=120)
        self.assertEqual(run.status, 0, run.log)
        expected = expected_page(trajectory)
        self.assertGreater(len(expected["frameIds"]), 100)

        live = self.wait_for(lambda s: s["finished"], "the end of the run")
        self.assertEqual(live["source"], "live")
        self.check_page_shows(expected)
        self.assertEqual(self.text("frame-number"), str(expected["frameIds"][-1]))

        # The same page, the finished file from disk through the file picker.
        self.driver.find_element("id", "file").send_keys(os.path.abspath(trajectory))
        loaded = self.wait_for(lambda s: s["source"] == "file", "the loaded file")
        self.assertEqual(loaded["fileName"], os.path.basename(trajectory))
        self.check_page_shows(expected)

        # A frame with the queues at both exits, with the density map, for the screenshot.
        middle = next(i for i, n in enumerate(expected["nOfT"]) if n <= expected["agents"] * 0.6)
        self.driver.execute_script("window.zenview.show(arguments[0]);", middle)
        self.driver.find_element("id", "heatmap").click()
        time.sleep(0.3)
        self.assertEqual(self.text("frame-number"), str(expected["frameIds"][middle]))
        self.assertEqual(self.text("frame-agents"), str(expected["nOfT"][middle]))
        screenshot = os.path.join(OUTPUT or self.scratch.name, "zenview-screenshot.png")
        self.assertTrue(self.driver.save_screenshot(screenshot))
        print("screenshot: " + screenshot)

        # The page straight from its folder, without any server, replays the file the same way.
        self.driver.get("file://" + WEB_PAGE)
        self.wait_for(lambda s: s["source"] is None, "the page without a server")
        self.driver.find_element("id", "file").send_keys(os.path.abspath(trajectory))
        self.wait_for(lambda s: s["source"] == "file", "the file loaded into the page without a server")
        self.check_page_shows(expected)


if __name__ == "__main__":
    unittest.main()
