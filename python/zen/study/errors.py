"""The one error type of zenstudy: a message for the user, the command ends with status 1."""


class StudyError(Exception):
    """A study that cannot be planned, run or collected; the text is shown after "ERROR: "."""
