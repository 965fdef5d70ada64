"""`import zen` and the commands, from the build and from an install into a folder under the build."""
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

from zen import runner

BUILD = Path(os.environ.get("ZEN_BUILD_DIR", runner.SOURCE_ROOT / "build"))
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
TOOLS = ["zenanalyse", "zenstudy", "zenview", "zenvalidate", "zensweep", "zengeo"]
# Run from a neutral folder with a neutral environment, so only the path under test finds the package.
CLEAN_ENV = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "ZEN_BIN_DIR")}


def where_zen(pythonpath, cwd):
    """The folder `import zen` finds with the given PYTHONPATH (completed process, path on stdout)."""
    code = ("import os, zen, zen.analysis.measures, zen.study.cli, zen.validation.suite, zen.viewer.server; "
            "print(os.path.dirname(zen.__file__))")
    return subprocess.run([runner.python(), "-c", code], cwd=cwd, env=dict(CLEAN_ENV, PYTHONPATH=str(pythonpath)), capture_output=True, text=True)


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)

    def check_commands(self, bindir):
        for tool in TOOLS:
            with self.subTest(tool=tool, bindir=str(bindir)):
                done = subprocess.run([str(bindir / tool), "--help"], cwd=self.scratch.name, env=CLEAN_ENV,
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("usage: %s" % tool, done.stdout)

    def test_from_the_build(self):
        done = where_zen(BUILD / "python", self.scratch.name)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(Path(done.stdout.strip()), BUILD / "python" / "zen")
        self.check_commands(BUILD)

    def test_from_an_install(self):
        # The install goes into the build folder and is removed afterwards.
        with tempfile.TemporaryDirectory(dir=BUILD, prefix="install-check-") as prefix:
            prefix = Path(prefix)
            done = subprocess.run([CMAKE, "--install", str(BUILD), "--prefix", str(prefix)],
                                  capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            package = prefix / "lib" / "zen" / "python"
            done = where_zen(package, self.scratch.name)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(Path(done.stdout.strip()), package / "zen")
            for name in ("index.html", "zenview.js", "zenview.css"):
                self.assertTrue((package / "zen" / "viewer" / "web" / name).is_file(), name)
            self.assertTrue(os.access(prefix / "bin" / "zensim", os.X_OK))
            self.check_commands(prefix / "bin")
            # The installed zenstudy finds the installed zensim next to it.
            done = subprocess.run([str(prefix / "bin" / "zenstudy"), "task", "--zensim", "x", self.scratch.name,
                                   "v/seed-1"], env=CLEAN_ENV, capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 1)
            self.assertIn("is not planned", done.stderr)
            # The installed zengeo checks against the installed schemas with the installed zensim.
            example = Path(runner.SOURCE_ROOT) / "examples" / "bottleneck"
            done = subprocess.run([str(prefix / "bin" / "zengeo"), "check", str(example / "geo.xml"),
                                   str(example / "persons.xml")], env=CLEAN_ENV, capture_output=True, text=True,
                                  cwd=self.scratch.name, timeout=60)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertTrue((prefix / "share" / "zen" / "schema" / "geometry.xsd").is_file())
            done = subprocess.run([runner.python(), "-c", "from zen import runner; print(runner.find_zensim())"],
                                  env=dict(CLEAN_ENV, PYTHONPATH=str(package), ZEN_BIN_DIR=str(prefix / "bin")),
                                  capture_output=True, text=True, cwd=self.scratch.name)
            self.assertEqual(Path(done.stdout.strip()), (prefix / "bin" / "zensim").resolve(), done.stderr)


class PackageDefinitionTest(unittest.TestCase):
    def test_the_package_builds_with_setuptools(self):
        """pyproject.toml builds a wheel with Debian's setuptools (a copy of python/ is built, so the
        source tree gets no build folders), holding the modules and the viewer's page."""
        import zipfile
        with tempfile.TemporaryDirectory() as tmp:
            source = Path(tmp) / "src"
            subprocess.run(["cp", "-r", "--", str(runner.PACKAGE_DIR.parent), str(source)], check=True)
            done = subprocess.run([runner.python(), "-c",
                                   "import sys, setuptools.build_meta as b; print(b.build_wheel(sys.argv[1]))",
                                   str(Path(tmp) / "dist")],
                                  cwd=source, env=dict(CLEAN_ENV, PYTHONDONTWRITEBYTECODE="1"),
                                  capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            wheel = Path(tmp) / "dist" / done.stdout.strip().splitlines()[-1]
            names = zipfile.ZipFile(wheel).namelist()
            for name in ("zen/__init__.py", "zen/trajectory.py", "zen/geometry.py", "zen/logsummary.py",
                         "zen/frames.py", "zen/runner.py", "zen/analysis/measures.py", "zen/study/cli.py",
                         "zen/validation/cases/bottleneck.py", "zen/viewer/server.py", "zen/viewer/web/index.html"):
                self.assertIn(name, names)
            self.assertFalse([n for n in names if n.startswith("tests/")], "the tests are not part of the package")
            entry_points = next(n for n in names if n.endswith("entry_points.txt"))
            text = zipfile.ZipFile(wheel).read(entry_points).decode()
            for tool in TOOLS:
                self.assertIn(tool + " = ", text)


if __name__ == "__main__":
    unittest.main()
