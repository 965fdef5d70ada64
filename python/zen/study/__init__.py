"""Studies of many zensim runs: the study file, the plan (one folder per run), the runs (GNU parallel
or a Slurm job array), and the statistics and report of their results."""
