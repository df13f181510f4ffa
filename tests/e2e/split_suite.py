"""Prints the tests of an end-to-end suite that can run as tests of their own,
one a line: the classes that hold tests (test methods of their own or from a
base class in the same file), or with --methods each test method as
CLASS.METHOD. CMake runs it so that a long suite runs side by side with
itself under ctest -j (tests/e2e/CMakeLists.txt).

With --run it runs one such test (or a whole suite) the way ctest runs them:
it exits 0 when everything passed, 1 when something failed, and SKIPPED_EXIT
(ctest's SKIP_RETURN_CODE) when every test was skipped, so that ctest counts
a skip as one. With BRAMWICK_E2E_NO_SKIP=1 (CI sets it) a skip is a failure,
unless its reason starts with BUILD_SKIP: a test this build cannot run, on any
machine (a sanitizer build, say).

Usage: python3 split_suite.py [--methods] tests/e2e/test_NAME.py
       python3 split_suite.py --run test_NAME[.CLASS[.METHOD]]
"""

import ast
import os
import sys
import unittest

SKIPPED_EXIT = 77
BUILD_SKIP = "not in this build: "


def suite_tests(source, methods=False):
    classes = [node for node in ast.parse(source).body if isinstance(node, ast.ClassDef)]
    tests = {}
    for node in classes:  # a base class stands before the classes made from it
        own = [item.name for item in node.body
               if isinstance(item, ast.FunctionDef) and item.name.startswith("test_")]
        inherited = [name for base in node.bases if isinstance(base, ast.Name) for name in tests.get(base.id, [])]
        tests[node.name] = inherited + [name for name in own if name not in inherited]
    if not methods:
        return [node.name for node in classes if tests[node.name]]
    return ["%s.%s" % (node.name, name) for node in classes for name in tests[node.name]]


def run_tests(name):
    """Runs the tests `name` names, verbosely; returns the exit code (see above)."""
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromName(name))
    if not result.wasSuccessful():
        return 1
    if os.environ.get("BRAMWICK_E2E_NO_SKIP") == "1":
        refused = [(test, reason) for test, reason in result.skipped if not reason.startswith(BUILD_SKIP)]
        for test, reason in refused:
            print("skipped, and BRAMWICK_E2E_NO_SKIP=1 counts that as a failure: %s: %s" % (test, reason))
        if refused:
            return 1
    # A suite skipped in its setUpModule ran none of its tests.
    if result.skipped and len(result.skipped) >= result.testsRun:
        return SKIPPED_EXIT
    return 0


if __name__ == "__main__":
    if sys.argv[1:2] == ["--run"] and len(sys.argv) == 3:
        sys.exit(run_tests(sys.argv[2]))
    methods = "--methods" in sys.argv[1:]
    with open([arg for arg in sys.argv[1:] if arg != "--methods"][0]) as f:
        print("\n".join(suite_tests(f.read(), methods)))
