"""The tests: C++ unit tests by area, and tests.e2e for the real program, written in Python."""
