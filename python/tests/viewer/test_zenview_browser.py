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

    def test_a_geometry_file_alone_opens_as_a_preview(self):
        self.driver.get("file://" + WEB_PAGE)
        self.wait_for(lambda s: s["source"] is None, "the page without a server")
        geometry = os.path.join(os.path.dirname(EXAMPLE), "geo.xml")
        self.driver.find_element("id", "file").send_keys(os.path.abspath(geometry))
        s = self.wait_for(lambda s: s["source"] == "file", "the geometry file")
        self.assertTrue(s["preview"])
        self.assertEqual(s["frames"], 0)
        self.assertEqual((s["subrooms"], s["obstacles"]), (4, 1))
        self.assertEqual(sorted(s["doors"]), ["C0", "C1", "T0", "T1", "T2"])
        self.assertEqual(sorted(s["rooms"]), ["east hall", "west hall"])
        self.assertEqual(sorted(e["caption"] for e in s["exits"]), ["stair exit", "west exit"])
        self.assertIn("geometry preview: 2 rooms, 5 doors", self.text("status"))

    def test_a_building_of_two_floors_gets_a_floor_selector(self):
        floors = os.path.join(os.environ.get("ZEN_TEST_DATA", "tests/data"), "floors")
        ini = os.path.join(self.scratch.name, "ini.xml")
        with open(ini, "w") as f:
            f.write('<?xml version="1.0"?>\n<ZENgcfm><seed>1</seed><geometry>%s</geometry><person>%s</person>'
                    '<trajectories format="xml-plain" fps="2"/><parameters><tmax unit="s">30</tmax>'
                    '<linkedcells enabled="true" cell_size="2.2"/></parameters></ZENgcfm>\n'
                    % (os.path.join(os.path.abspath(floors), "switchback.xml"),
                       os.path.join(os.path.abspath(floors), "persons81.xml")))
        trajectory = os.path.join(self.scratch.name, "two-floors.xml")
        run = runner.run(ZENSIM, ini, ["-T", trajectory], skip_progress=True, timeout=120)
        self.assertEqual(run.status, 0, run.log)
        traj = read_trajectory(trajectory)
        self.assertEqual(traj.floors(), [0.0, 3.0])

        self.driver.get("file://" + WEB_PAGE)
        self.wait_for(lambda s: s["source"] is None, "the page without a server")
        self.driver.find_element("id", "file").send_keys(os.path.abspath(trajectory))
        s = self.wait_for(lambda s: s["source"] == "file", "the loaded file")
        self.assertEqual(s["floors"], [0.0, 300.0])
        self.assertTrue(s["floorSelector"])
        from selenium.webdriver.support.ui import Select
        select = Select(self.driver.find_element("id", "floor"))
        self.assertEqual([o.text for o in select.options], ["all floors", "at 0.00 m", "at 3.00 m"])
        k = 10
        self.driver.execute_script("window.zenview.show(arguments[0]);", k)
        ids, elevations = traj.frames[k][0], traj.elevations[k]
        for value, floor in (("all", None), ("0", 0.0), ("300", 3.0)):
            with self.subTest(floor=value):
                select.select_by_value(value)
                expected = sorted(str(i) for i, z in zip(ids, elevations) if floor is None or abs(z - floor) < 1.0)
                self.assertEqual(sorted(self.summary()["shown"]), expected)
        # Both floors are busy in that frame, so the choice really splits the crowd.
        self.assertGreater(sum(1 for z in elevations if z < 1.0), 0)
        self.assertGreater(sum(1 for z in elevations if z > 2.0), 0)
        # A building of one floor has no selector.
        self.driver.find_element("id", "file").send_keys(os.path.abspath(self.one_floor_file()))
        self.wait_for(lambda s: s["fileName"] == "one-floor.xml", "the one-floor file")
        self.assertFalse(self.summary()["floorSelector"])

    def one_floor_file(self):
        path = os.path.join(self.scratch.name, "one-floor.xml")
        run = runner.run(ZENSIM, EXAMPLE, ["-T", path, "-t", "2"], skip_progress=True, timeout=120)
        self.assertEqual(run.status, 0, run.log)
        return path


if __name__ == "__main__":
    unittest.main()
