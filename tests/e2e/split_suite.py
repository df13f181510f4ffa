"""Prints the test classes of an end-to-end suite that hold tests, one a line:
classes with test methods of their own or from a base class in the same file.
CMake runs it to give each class a test of its own (tests/e2e/CMakeLists.txt).

Usage: python3 split_suite.py tests/e2e/test_NAME.py
"""

import ast
import sys


def classes_with_tests(source):
    classes = [node for node in ast.parse(source).body if isinstance(node, ast.ClassDef)]
    has_tests = {}
    for node in classes:  # a base class stands before the classes made from it
        own = any(isinstance(item, ast.FunctionDef) and item.name.startswith("test_") for item in node.body)
        inherited = any(isinstance(base, ast.Name) and has_tests.get(base.id) for base in node.bases)
        has_tests[node.name] = own or inherited
    return [node.name for node in classes if has_tests[node.name]]


if __name__ == "__main__":
    with open(sys.argv[1]) as f:
        print("\n".join(classes_with_tests(f.read())))
