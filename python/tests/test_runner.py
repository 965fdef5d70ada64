"""The zensim launcher, on a stand-in program that prints and ends as told, and on zensim itself."""
import os
import subprocess
import unittest
from pathlib import Path
from unittest import mock

from zen import runner
from zen.logsummary import parse_log

from .fixtures import Files

# Prints its arguments, a progress line and a line on standard error, then ends as its ini file says.
FAKE = """#!/bin/sh
echo "args: $*"
echo "t=0.010000"
echo "to stderr" >&2
case "$(cat "$2")" in
  signal) kill -TERM $$ ;;
  sleep) exec sleep 30 ;;
  *) exit "$(cat "$2")" ;;
esac
"""


class RunnerTest(Files):
    def setUp(self):
        super().setUp()
        self.fake = self.write("zensim", FAKE)
        os.chmod(self.fake, 0o755)

    def ini(self, text):
        return self.write("ini.xml", text)

    def test_log_kept_with_standard_error_and_without_progress(self):
        done = runner.run(self.fake, self.ini("3"), ["-Q", "p"], cwd=self.dir.name)
        self.assertEqual(done.status, 3)
        self.assertEqual(done.command, [self.fake, "-q", self.ini("3"), "-Q", "p"])
        self.assertEqual(sorted(done.log.splitlines()),
                         sorted(["args: -q %s -Q p" % self.ini("3"), "t=0.010000", "to stderr"]))
        quiet = runner.run(self.fake, self.ini("0"), skip_progress=True)
        self.assertNotIn("t=", quiet.log)
        self.assertEqual(quiet.status, 0)

    def test_log_and_errors_to_files(self):
        log, err = Path(self.dir.name) / "zensim.log", Path(self.dir.name) / "zensim.err"
        self.ini("0")
        done = runner.run(self.fake, "ini.xml", cwd=self.dir.name, log=log, errors=err)
        self.assertEqual((done.status, done.log), (0, ""))
        self.assertEqual(log.read_text(), "args: -q ini.xml\nt=0.010000\n")
        self.assertEqual(err.read_text(), "to stderr\n")

    def test_status_of_a_signal_a_missing_program_and_a_timeout(self):
        self.assertEqual(runner.run(self.fake, self.ini("signal")).status, 128 + 15)
        missing = runner.run(os.path.join(self.dir.name, "none"), self.ini("0"))
        self.assertEqual(missing.status, 127)
        self.assertIn("ERROR: cannot start", missing.log)
        with self.assertRaises(subprocess.TimeoutExpired):
            runner.run(self.fake, self.ini("sleep"), timeout=0.5)

    def test_find_zensim(self):
        self.assertEqual(runner.find_zensim(self.fake), Path(self.fake).resolve())
        with self.assertRaisesRegex(runner.ZensimNotFound, "not an executable file"):
            runner.find_zensim(self.geo_path)
        with mock.patch.dict(os.environ, {"ZEN_BIN_DIR": self.dir.name}):
            self.assertEqual(runner.find_zensim(), Path(self.fake).resolve())

    def test_the_package_is_found_by_the_processes_a_tool_starts(self):
        env = runner.python_env({"PYTHONPATH": "/elsewhere", "PATH": os.environ["PATH"]})
        self.assertEqual(env["PYTHONPATH"].split(os.pathsep), [str(runner.PACKAGE_DIR.parent), "/elsewhere"])
        done = subprocess.run([runner.python(), "-c", "import zen.runner as r; print(r.PACKAGE_DIR)"],
                              cwd=self.dir.name, env=env, capture_output=True, text=True)
        self.assertEqual(done.stdout.strip(), str(runner.PACKAGE_DIR), done.stderr)

    @unittest.skipUnless(os.environ.get("ZENSIM"), "ZENSIM names the simulator (set by CTest)")
    def test_a_zensim_run(self):
        ini = os.path.join(os.environ.get("ZEN_EXAMPLES", "examples"), "corridor", "ini.xml")
        trajectories = os.path.join(self.dir.name, "t.xml")
        done = runner.run(os.environ["ZENSIM"], ini, ["-T", trajectories], skip_progress=True)
        self.assertEqual(done.status, 0, done.log)
        summary = parse_log(done.log)
        self.assertTrue(summary.finished)
        self.assertEqual(summary.not_evacuated, 0)
        self.assertIsNone(summary.last_step)   # the progress lines were left out


if __name__ == "__main__":
    unittest.main()
