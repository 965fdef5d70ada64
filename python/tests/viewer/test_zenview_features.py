"""What zenview shows beyond the run itself, in headless Chromium: scale bar, colour legends, the
text on hover, exit totals that reach the number evacuated, PNG and WebM exports, and live streams
played at real time. Writes the screenshots of the README (replay and live) to the build folder."""

import os
import tempfile
import time
import unittest

from zen import runner
from zen.trajectory import read_trajectory

from .test_zenview_browser import EXAMPLE, OUTPUT, ZENSIM, start_browser
from .zenview_process import Zenview

SCREENSHOT_WIDTH = 900      # px of the README's screenshots


def small_png(source, target):
    """The screenshot scaled down and reduced to a palette: a small file for the README."""
    from PIL import Image
    image = Image.open(source).convert("RGB")
    height = round(image.height * SCREENSHOT_WIDTH / image.width)
    image = image.resize((SCREENSHOT_WIDTH, height), Image.LANCZOS).quantize(colors=128)
    image.save(target, optimize=True)
    return os.path.getsize(target)


class ZenviewFeatures(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="zenview-features-")
        self.addCleanup(self.scratch.cleanup)
        self.downloads = os.path.join(self.scratch.name, "downloads")
        os.makedirs(self.downloads)
        self.zenview = Zenview()
        self.addCleanup(self.zenview.stop)
        self.driver = start_browser(os.path.join(self.scratch.name, "chromium"))
        self.addCleanup(self.driver.quit)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": self.downloads})
        self.out = OUTPUT or self.scratch.name

    def summary(self):
        return self.driver.execute_script("return window.zenview.summary();")

    def wait_for(self, condition, what, timeout=30):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            s = self.summary()
            if condition(s):
                return s
            time.sleep(0.05)
        self.fail("the page did not show %s: %r" % (what, self.summary()))

    def downloaded(self, suffix, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            names = [n for n in os.listdir(self.downloads) if n.endswith(suffix)]
            if names:
                path = os.path.join(self.downloads, names[0])
                if os.path.getsize(path) > 0:
                    return path
            time.sleep(0.1)
        self.fail("no %s file was downloaded: %r" % (suffix, os.listdir(self.downloads)))

    def run_example(self, *extra):
        trajectory = os.path.join(self.scratch.name, "building.xml")
        run = runner.run(ZENSIM, EXAMPLE, ["-T", trajectory, *extra], skip_progress=True, timeout=120)
        self.assertEqual(run.status, 0, run.log)
        return trajectory

    def screenshot(self, name):
        full = os.path.join(self.scratch.name, "full.png")
        self.assertTrue(self.driver.save_screenshot(full))
        size = small_png(full, os.path.join(self.out, name))
        self.assertLess(size, 150000)
        print("screenshot: %s (%d bytes)" % (os.path.join(self.out, name), size))

    def test_replay_shows_scale_legends_hover_and_every_evacuated_and_exports(self):
        # 3 frames per second: the last pedestrian leaves after the last frame, which the totals
        # at the exits must still count.
        trajectory = self.run_example("-D", "3")
        traj = read_trajectory(trajectory)
        self.assertEqual(traj.run_end["agents"], 0)
        self.driver.get(self.zenview.url)
        geometry = os.path.join(os.path.dirname(EXAMPLE), "geo.xml")
        self.driver.find_element("id", "file").send_keys(trajectory)
        s = self.wait_for(lambda s: s["source"] == "file" and s["scaleBar"], "the loaded file")
        self.assertEqual(s["roomNames"][:2], ["room 0 / subroom 0", "room 0 / subroom 1"])
        # The run's geometry file adds the captions of the rooms.
        self.driver.find_element("id", "file").send_keys(os.path.abspath(geometry))
        s = self.wait_for(lambda s: "west hall / subroom 0" in s["roomNames"], "the room names")
        self.assertEqual(s["roomNames"], ["west hall / subroom 0", "west hall / subroom 1", "east hall / subroom 0",
                                          "east hall / subroom 1"])

        # The totals at the exits end at everybody, though the last left after the last frame.
        self.assertGreater(traj.counts()[-1], 0)
        self.assertEqual(s["evacuated"], 60)
        self.assertEqual(sum(e["total"] for e in s["exits"]), 60)
        self.assertIn("60 of 60 left the building", self.driver.find_element("id", "evacuated").text)

        metres, pixels = s["scaleBar"]["metres"], s["scaleBar"]["pixels"]
        self.assertIn(metres / 10 ** round(__import__("math").log10(metres) - 0.5), (1, 2, 5, 10))
        self.assertTrue(40 <= pixels <= 120, s["scaleBar"])
        self.assertEqual(s["legends"], ["speed / desired speed"])
        self.driver.find_element("id", "heatmap").click()
        self.driver.find_element("id", "trails").click()
        s = self.wait_for(lambda s: len(s["legends"]) == 2, "the density legend")
        self.assertEqual(s["legends"][1], "density [persons/m²], 1 m cells")

        # Hover over a pedestrian of a frame with the queues at both exits.
        middle = next(i for i, n in enumerate(traj.counts()) if n <= 36)
        self.driver.execute_script("window.zenview.show(arguments[0]);", middle)
        time.sleep(0.2)
        agent = self.driver.execute_script("return window.zenview.agentIds()[0];")
        at = self.driver.execute_script("return window.zenview.agentPosition(arguments[0]);", agent)
        from selenium.webdriver.common.action_chains import ActionChains
        plan = self.driver.find_element("id", "plan")
        box = plan.rect
        ActionChains(self.driver).move_to_element_with_offset(
            plan, round(at["x"] - box["x"] - box["width"] / 2), round(at["y"] - box["y"] - box["height"] / 2)).perform()
        s = self.wait_for(lambda s: s["hover"], "the hover box")
        self.assertRegex(s["hover"], r"^pedestrian %s\nspeed [0-9.]+ m/s \(\d+ %% of desired\)\n(west|east) hall / subroom \d+\n"
                                     r"target door: not in the trajectory file$" % agent)
        self.screenshot("zenview-replay.png")

        self.driver.find_element("id", "save-png").click()
        png = self.downloaded(".png")
        with open(png, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

        self.driver.find_element("id", "play").click()
        self.driver.find_element("id", "record").click()
        self.wait_for(lambda s: s["recording"], "the recording")
        time.sleep(1.5)
        self.driver.find_element("id", "record").click()
        video = self.downloaded(".webm")
        with open(video, "rb") as f:
            self.assertEqual(f.read(4), b"\x1a\x45\xdf\xa3")  # the EBML signature of WebM
        self.assertGreater(os.path.getsize(video), 1000)

    def test_hover_names_the_elevation_in_a_building_of_several_floors(self):
        agent = '<agent ID="%d" xPos="%d" yPos="100" zPos="%d" radiusA="30" radiusB="20" ellipseOrientation="0" ellipseColor="200"/>'
        frame = '<frame ID="%d">' + agent % (1, 100, 0) + agent % (3, 500, 350) + '</frame>'
        text = ('<?xml version="1.0"?><trajectoriesDataset><header><agents>2</agents><seed>1</seed>'
                '<frameRate>2</frameRate><floors>0 350</floors></header><geometry><wall><point xPos="0" yPos="0"/>'
                '<point xPos="900" yPos="0"/></wall></geometry>' + frame % 0 + frame % 1 +
                '<runEnd time="1.0" agents="2"/></trajectoriesDataset>')
        self.driver.get(self.zenview.url)
        self.driver.execute_script("window.zenview.loadText(arguments[0], 'floors.xml');", text)
        s = self.wait_for(lambda s: s["source"] == "file" and s["scaleBar"], "the loaded text")
        self.assertTrue(s["floorSelector"])
        self.assertEqual(s["evacuated"], 0)
        at = self.driver.execute_script("return window.zenview.agentPosition('3');")
        from selenium.webdriver.common.action_chains import ActionChains
        plan = self.driver.find_element("id", "plan")
        box = plan.rect
        ActionChains(self.driver).move_to_element_with_offset(
            plan, round(at["x"] - box["x"] - box["width"] / 2), round(at["y"] - box["y"] - box["height"] / 2)).perform()
        s = self.wait_for(lambda s: s["hover"], "the hover box")
        self.assertIn("pedestrian 3\nspeed 0.00 m/s", s["hover"])
        self.assertIn("elevation 3.50 m", s["hover"])

    def test_live_stream_is_played_at_real_time_or_as_received(self):
        self.driver.get(self.zenview.url)
        self.wait_for(lambda s: s["source"] == "live", "the live source")
        self.run_example("--streaming-port=%d" % self.zenview.stream_port, "-O", "127.0.0.1")
        # The run is over in well under a second; at 1x the page is still near its start.
        s = self.wait_for(lambda s: s["finished"] and s["frames"] > 100, "the end of the run")
        self.assertEqual(s["evacuated"], 60)
        shown = s["current"] * s["period"]
        self.assertLess(shown, 30.0, s["current"])
        later = self.wait_for(lambda t: t["current"] > s["current"], "playback going on")
        self.assertLess(later["current"], later["frames"] - 1)
        self.screenshot("zenview-live.png")
        select = self.driver.find_element("id", "speed")
        select.find_element("css selector", "option[value='asap']").click()
        last = self.wait_for(lambda t: t["current"] == t["frames"] - 1, "the newest frame")
        self.assertEqual(sum(e["total"] for e in last["exits"]), 60)


if __name__ == "__main__":
    unittest.main()
