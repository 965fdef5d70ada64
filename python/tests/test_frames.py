"""The frame rule: steps between frames and the frame times."""
import os
import tempfile
import unittest

from zen import frames


class FrameRuleTest(unittest.TestCase):
    def test_interval(self):
        cases = [  # fps, dt, steps between frames
            (1.0, 0.01, 100),
            (8.0, 0.01, 13),     # 12.5 rounds up
            (200.0, 0.01, 1),
            (1000.0, 0.01, 1),   # 0, clamped to 1
            (10.0, 0.02, 5),
            (0.0, 0.01, 1),      # no frame rate: every step
            (10.0, 0.0, 1),
        ]
        for fps, dt, k in cases:
            with self.subTest(fps=fps, dt=dt):
                self.assertEqual(frames.interval(fps, dt), k)

    def test_frame_times(self):
        self.assertEqual(frames.frame_times([0, 1, 2, 10], 8.0), [0.0, 0.13, 0.26, 1.3])
        self.assertAlmostEqual(frames.period(2.0), 0.5)

    def test_step_size_of_an_ini_file(self):
        with tempfile.TemporaryDirectory() as tmp:
            cases = {
                "<ZENgcfm><parameters><stepsize>0.02</stepsize></parameters></ZENgcfm>": 0.02,
                "<ZENgcfm><parameters/></ZENgcfm>": frames.DEFAULT_STEP,
                "<ZENgcfm><parameters><stepsize>0</stepsize></parameters></ZENgcfm>": frames.DEFAULT_STEP,
                "<ZENgcfm>": frames.DEFAULT_STEP,
            }
            for text, dt in cases.items():
                with self.subTest(text=text):
                    path = os.path.join(tmp, "ini.xml")
                    with open(path, "w") as f:
                        f.write(text)
                    self.assertEqual(frames.step_size(path), dt)
            self.assertEqual(frames.step_size(os.path.join(tmp, "missing.xml")), frames.DEFAULT_STEP)


if __name__ == "__main__":
    unittest.main()
