"""What the Python benchmarks share: the build tree whose module they measure."""

import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))


def use_build(build, program):
    """The build tree to measure: build when given, else build-bench, else build
    (the first with the Python module); its python/ goes first on sys.path.
    Without one, program says so and exits."""
    build = build or next((os.path.join(ROOT, d) for d in ("build-bench", "build")
                           if os.path.isdir(os.path.join(ROOT, d, "python"))), None)
    if build is None:
        sys.exit(program + ": no build tree with the Python module (give --build)")
    sys.path.insert(0, os.path.join(build, "python"))
    return build
