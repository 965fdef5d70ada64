"""The cases of the validation suite, one module per case: its scenario, the settings chosen where a
guideline leaves them open, its criteria and its evaluation (runs(quick), evaluate(results, plots),
optionally measure(traj, geo, run); KEY, ORDER, TITLE, QUICK)."""
