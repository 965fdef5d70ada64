"""A Slurm job-array script for the job list of a planned study: array task i runs the runs
i*chunk .. i*chunk+chunk-1 of jobs.txt with the same task as the local runs, so the study folder
ends up the same and 'zenstudy collect' reads it unchanged."""

import re
import shlex

from .. import runner
from .errors import StudyError
from .planner import read_jobs
from .tasks import task_command

# Values that go into #SBATCH lines, which have no quoting: a safe character set only.
SBATCH_VALUE = re.compile(r"[A-Za-z0-9._:/=@+,-]+")
SCRIPT_NAME = "zenstudy-array.sh"


def _sbatch_value(value, what):
    if not SBATCH_VALUE.fullmatch(value):
        raise StudyError(f"{what} {value!r}: only letters, digits and . _ : / = @ + , - can go into a Slurm script")
    return value


def write_slurm_script(study, zensim, chunk=1, partition=None, time_limit=None, account=None,
                       max_parallel=None):
    """Writes slurm/zenstudy-array.sh in the study folder and returns its path and task count."""
    if chunk < 1:
        raise StudyError("--chunk must be at least 1")
    runs = read_jobs(study.output)
    if not runs:
        raise StudyError(f"the job list of {study.output} is empty")
    tasks = (len(runs) + chunk - 1) // chunk
    slurm_dir = study.output / "slurm"
    _sbatch_value(str(slurm_dir), "the study folder")
    array = f"0-{tasks - 1}" + (f"%{max_parallel}" if max_parallel else "")
    lines = [
        "#!/bin/bash",
        f"#SBATCH --job-name=zenstudy-{study.name}",
        f"#SBATCH --array={array}",
        f"#SBATCH --output={slurm_dir}/%A_%a.out",
        "#SBATCH --ntasks=1",
        "#SBATCH --cpus-per-task=1",
    ]
    if partition:
        lines.append(f"#SBATCH --partition={_sbatch_value(partition, 'the partition')}")
    if time_limit:
        lines.append(f"#SBATCH --time={_sbatch_value(time_limit, 'the time limit')}")
    if account:
        lines.append(f"#SBATCH --account={_sbatch_value(account, 'the account')}")
    q = shlex.quote
    lines += [
        f"# Study '{study.name}': {len(runs)} runs of the job list, {chunk} per array task.",
        "# Submit with: sbatch " + q(str(slurm_dir / SCRIPT_NAME)),
        "set -u",
        f"study_dir={q(str(study.output))}",
        f"export PYTHONPATH={q(str(runner.PACKAGE_DIR.parent))}",
        f"task=({' '.join(q(word) for word in task_command(zensim, study.output))})",
        f"chunk={chunk}",
        f"expected_runs={len(runs)}",
        'case "${SLURM_ARRAY_TASK_ID:-}" in',
        "    ''|*[!0-9]*) echo \"ERROR: SLURM_ARRAY_TASK_ID is not a task number: submit this script with sbatch\" >&2; exit 1 ;;",
        "esac",
        'mapfile -t runs < "$study_dir/jobs.txt" || exit 1',
        'if [ "${#runs[@]}" -ne "$expected_runs" ]; then',
        '    echo "ERROR: the job list of $study_dir changed: write this script again (zenstudy slurm)" >&2',
        "    exit 1",
        "fi",
        "first=$(( 10#$SLURM_ARRAY_TASK_ID * chunk ))",
        "status=0",
        'for (( i = first; i < first + chunk && i < ${#runs[@]}; i++ )); do',
        '    "${task[@]}" "${runs[i]}" || status=1',
        "done",
        "exit $status",
    ]
    slurm_dir.mkdir(parents=True, exist_ok=True)
    script = slurm_dir / SCRIPT_NAME
    script.write_text("\n".join(lines) + "\n")
    script.chmod(0o755)
    return script, tasks
