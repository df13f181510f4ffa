"""End-to-end tests of the real program; their harness is the package tests.e2e.harness."""
