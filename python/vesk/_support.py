"""What the environment's modules share: numpy, when it is there, the
closing of environments at the end of a with block, and the signal a
process gets when its parent ends."""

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


def _die_with_parent(sig):
    """Asks Linux to send sig to this process when its parent ends
    (PR_SET_PDEATHSIG); whether it could (elsewhere it cannot)."""
    try:
        import ctypes
        prctl = ctypes.CDLL(None, use_errno=True).prctl
    except (OSError, AttributeError):
        return False
    return prctl(1, ctypes.c_ulong(int(sig)), ctypes.c_ulong(0), ctypes.c_ulong(0), ctypes.c_ulong(0)) == 0
