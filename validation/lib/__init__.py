"""Shared pieces of the validation suite: scenario files, running zensim, empirical data."""
