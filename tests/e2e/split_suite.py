"""Prints the tests of an end-to-end suite that can run as tests of their own,
one a line: the classes that hold tests (test methods of their own or from a
base class in the same file), or with --methods each test method as
CLASS.METHOD. CMake runs it so that a long suite runs side by side with
itself under ctest -j (tests/e2e/CMakeLists.txt).

Usage: python3 split_suite.py [--methods] tests/e2e/test_NAME.py
"""

import ast
import sys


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


if __name__ == "__main__":
    methods = "--methods" in sys.argv[1:]
    with open([arg for arg in sys.argv[1:] if arg != "--methods"][0]) as f:
        print("\n".join(suite_tests(f.read(), methods)))
