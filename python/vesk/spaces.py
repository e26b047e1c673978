"""The spaces of the learning environments: Box, Discrete and Dict, with
the attributes of Gymnasium's spaces (space.to_gymnasium() makes the
gymnasium space when gymnasium is installed)."""

from ._support import _need_numpy, np

__all__ = ["Space", "Box", "Discrete", "Dict"]


class Space:
    """What Gymnasium's spaces have: shape, dtype, sample(), contains(), seed()."""

    shape = None
    dtype = None

    def __init__(self, seed=None):
        _need_numpy()
        self.np_random = np.random.default_rng(seed)

    def seed(self, seed=None):
        self.np_random = np.random.default_rng(seed)
        return [seed]

    def __contains__(self, x):
        return self.contains(x)

    def to_gymnasium(self):
        """The same space as a gymnasium space (needs gymnasium)."""
        raise NotImplementedError


class Box(Space):
    """A box of R^n, as gymnasium.spaces.Box: low, high, shape, dtype."""

    def __init__(self, low, high, shape=None, dtype="float32", seed=None):
        super().__init__(seed)
        self.dtype = np.dtype(dtype)
        if shape is None:
            shape = np.broadcast(np.asarray(low), np.asarray(high)).shape
        self.shape = tuple(int(n) for n in shape)
        self.low = np.full(self.shape, low, dtype=self.dtype)
        self.high = np.full(self.shape, high, dtype=self.dtype)

    def sample(self):
        lo = np.where(np.isfinite(self.low), self.low, -1.0)
        hi = np.where(np.isfinite(self.high), self.high, 1.0)
        return self.np_random.uniform(lo, hi).astype(self.dtype)

    def contains(self, x):
        try:
            a = np.asarray(x, dtype=self.dtype)
        except (TypeError, ValueError):
            return False
        return a.shape == self.shape and bool(np.all(np.isfinite(a) | ~np.isfinite(self.low))) \
            and bool(np.all(a >= self.low)) and bool(np.all(a <= self.high))

    def to_gymnasium(self):
        import gymnasium
        return gymnasium.spaces.Box(low=self.low, high=self.high, dtype=self.dtype)

    def __repr__(self):
        return "Box(%s, %s, %s, %s)" % (self.low.min(), self.high.max(), self.shape, self.dtype)

    def __eq__(self, other):
        return isinstance(other, Box) and self.shape == other.shape and np.array_equal(self.low, other.low) \
            and np.array_equal(self.high, other.high)


class Discrete(Space):
    """{0, 1, ..., n-1}, as gymnasium.spaces.Discrete: n, shape (), dtype int64."""

    def __init__(self, n, seed=None):
        super().__init__(seed)
        self.n = int(n)
        self.shape = ()
        self.dtype = np.dtype(np.int64)

    def sample(self):
        return int(self.np_random.integers(self.n))

    def contains(self, x):
        if isinstance(x, (bool, np.bool_)):
            return False
        if isinstance(x, (int, np.integer)) or (isinstance(x, np.ndarray) and x.shape == () and x.dtype.kind in "iu"):
            return 0 <= int(x) < self.n
        return False

    def to_gymnasium(self):
        import gymnasium
        return gymnasium.spaces.Discrete(self.n)

    def __repr__(self):
        return "Discrete(%d)" % self.n

    def __eq__(self, other):
        return isinstance(other, Discrete) and self.n == other.n


class Dict(Space):
    """A dict of spaces, as gymnasium.spaces.Dict: spaces, sample() -> dict."""

    def __init__(self, spaces, seed=None):
        super().__init__(seed)
        self.spaces = dict(spaces)
        for i, s in enumerate(self.spaces.values()):
            s.seed(None if seed is None else seed + i)

    def seed(self, seed=None):
        super().seed(seed)
        for i, s in enumerate(getattr(self, "spaces", {}).values()):
            s.seed(None if seed is None else seed + i)
        return [seed]

    def sample(self):
        return {k: s.sample() for k, s in self.spaces.items()}

    def contains(self, x):
        return isinstance(x, dict) and set(x) == set(self.spaces) and all(s.contains(x[k]) for k, s in self.spaces.items())

    def __getitem__(self, key):
        return self.spaces[key]

    def to_gymnasium(self):
        import gymnasium
        return gymnasium.spaces.Dict({k: s.to_gymnasium() for k, s in self.spaces.items()})

    def __repr__(self):
        return "Dict(%s)" % ", ".join("%r: %r" % kv for kv in self.spaces.items())

    def __eq__(self, other):
        return isinstance(other, Dict) and self.spaces == other.spaces
