"""Benchmarks and timing programs; the Python ones run as modules from the top of the tree."""
