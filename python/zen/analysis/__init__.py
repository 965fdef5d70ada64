"""Analysis of one zensim run: the measures of a trajectory (and its geometry) and their CSV and PNG
output. The readers are zen.trajectory and zen.geometry.

Units: the trajectory file writes centimetres; everything here is in metres and seconds.
"""
