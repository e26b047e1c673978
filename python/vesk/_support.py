"""What the environment's modules share: numpy, when it is there, and
the closing of environments at the end of a with block."""

try:
    import numpy as np
except ImportError:  # the rest of vesk works without numpy; the environments need it
    np = None


def _need_numpy():
    if np is None:
        raise ImportError("the learning environment needs numpy (Debian: python3-numpy)")


class _Closing:
    """close() at the end of a with block, and when the object is collected
    (a failure then passes silently)."""

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass
