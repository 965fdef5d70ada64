"""One zenstudy at a time per study folder: plan, run and slurm write the run folders, so a second
command on the same folder is refused while the first holds the lock."""

import errno
import fcntl
import os

from .errors import StudyError

LOCK_NAME = ".zenstudy.lock"


class StudyLock:
    """An exclusive lock on <folder>/.zenstudy.lock, released when the process ends (also when it is
    killed: the lock goes with the open file). Use as a context manager."""

    def __init__(self, folder):
        self.path = os.path.join(str(folder), LOCK_NAME)
        self._fd = None
        self._created = False

    def __enter__(self):
        folder = os.path.dirname(self.path)
        self._created = not os.path.exists(folder)
        os.makedirs(folder, exist_ok=True)
        fd = os.open(self.path, os.O_RDWR | os.O_CREAT, 0o644)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError as error:
            holder = ""
            try:
                holder = os.read(fd, 64).decode("ascii", "replace").strip()
            except OSError:
                pass
            os.close(fd)
            if error.errno in (errno.EWOULDBLOCK, errno.EAGAIN, errno.EACCES):
                raise StudyError(f"the study folder {os.path.dirname(self.path)} is in use by another zenstudy"
                                 f"{' (process ' + holder + ')' if holder else ''}: wait until it has ended") from None
            raise StudyError(f"cannot lock the study folder: {self.path}: {error.strerror}") from None
        os.ftruncate(fd, 0)
        os.write(fd, str(os.getpid()).encode("ascii"))
        self._fd = fd
        return self

    def __exit__(self, kind, value, traceback):
        if self._fd is not None:
            os.close(self._fd)
            self._fd = None
        # A command that failed leaves no study folder it made only for its lock.
        if kind is not None and self._created:
            try:
                os.remove(self.path)
                os.rmdir(os.path.dirname(self.path))
            except OSError:
                pass
        return False
