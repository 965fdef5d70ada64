"""zenview, the browser viewer: a standard-library server for the trajectory stream of zensim and the
page in web/, which also opens trajectory files from disk."""
