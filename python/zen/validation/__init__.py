"""The validation suite: guideline test cases and empirical anchors run with zensim for the parameter
sets of the source tree's validation/ folder, measured and written up as a verification report."""
