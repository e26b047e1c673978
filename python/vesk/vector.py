"""Many environments, one process each, behind one batched interface
(VectorEnv), as Gymnasium's vector environments."""

import atexit
import multiprocessing
import multiprocessing.util  # its exit function (terminating the workers) is to run after _close_all
import os
import select
import signal
import threading
import time
import weakref

from ._support import _Closing, _die_with_parent, _need_numpy, np
from .spaces import Box

__all__ = ["VectorEnv"]

#: the signal a worker asks for when its parent ends (Linux).  Not SIGTERM:
#: it comes too when only the thread that started the worker ends, and the
#: worker ignores it then, while a SIGTERM always ends a worker.
_PARENT_ENDED = signal.SIGHUP

#: how long close() waits for the workers to close their environments
#: before it terminates them, and then before it kills them, seconds
_CLOSE_SECONDS = 10.0
_TERMINATE_SECONDS = 5.0

#: the vector environments of this process that are not closed
_open = weakref.WeakSet()
#: SIGTERM's handler before _on_sigterm was installed (None: not installed)
_sigterm_before = None


def _close_all():
    """Closes every open vector environment of this process (at its exit
    too, before multiprocessing terminates the workers)."""
    for venv in list(_open):
        try:
            venv.close()
        except Exception:
            pass


atexit.register(_close_all)


def _on_sigterm(signum, frame):
    """SIGTERM in the process that made vector environments: they are
    closed, then the signal goes on to the handler before (by default it
    ends the process, which dies of it as it would have)."""
    before = _sigterm_before
    _close_all()
    _release_sigterm()
    if callable(before):
        before(signum, frame)
    else:
        signal.signal(signum, signal.SIG_DFL)
        os.kill(os.getpid(), signum)


def _hold_sigterm():
    """Installs _on_sigterm, in the main thread, unless SIGTERM is ignored,
    handled outside Python or already ours."""
    global _sigterm_before
    if _sigterm_before is not None or threading.current_thread() is not threading.main_thread():
        return
    before = signal.getsignal(signal.SIGTERM)
    if before is signal.SIG_DFL or (callable(before) and before is not _on_sigterm):
        signal.signal(signal.SIGTERM, _on_sigterm)
        _sigterm_before = before


def _release_sigterm():
    """Gives SIGTERM back its handler once no vector environment is open
    (unless another handler took its place meanwhile)."""
    global _sigterm_before
    if _sigterm_before is None or _open or threading.current_thread() is not threading.main_thread():
        return
    if signal.getsignal(signal.SIGTERM) is _on_sigterm:
        signal.signal(signal.SIGTERM, _sigterm_before)
    _sigterm_before = None


def _close_inherited():
    """In a worker: closes the ends of the parent's pipes that a fork copied
    into it (while it held one, that pipe's worker would not see the parent
    end).  Spawned workers and the fork server's have none."""
    global _sigterm_before
    for venv in list(_open):
        for pipe in venv._pipes:
            pipe.close()
    _open.clear()
    _sigterm_before = None


def _parent_of(pid):
    """The parent's pid of process pid (Linux), else None."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rpartition(")")[2].split()[1])
    except (OSError, ValueError, IndexError):
        return None


class _Ended(BaseException):
    """Raised in a worker by SIGTERM, or when the process that made it has ended."""


def _worker(pipe, make, autoreset, owner):
    """One environment in a process of its own, made by make(), run by the
    commands that come through pipe from the process owner.  It ends, and
    closes its environment (which stops its server), on "close", at the
    end of the pipe, on SIGTERM, on SIGINT and when owner ends, however
    busy it is then."""
    parent = None
    ending = False

    def end(signum, frame):
        nonlocal ending
        if signum == _PARENT_ENDED and parent is not None and os.getppid() == parent:
            return  # only the thread that started this worker ended
        if not ending:
            ending = True
            raise _Ended()

    def watch_hang_up():
        poller = select.poll()
        poller.register(pipe.fileno(), select.POLLHUP | getattr(select, "POLLRDHUP", 0))
        while not poller.poll():
            pass
        if not ending:
            signal.pthread_kill(threading.main_thread().ident, signal.SIGTERM)

    signal.signal(signal.SIGTERM, end)
    signal.signal(_PARENT_ENDED, end)
    _close_inherited()
    env = None
    try:
        _die_with_parent(_PARENT_ENDED)
        # the parent: owner itself (fork, spawn), or the fork server owner started;
        # anything else: owner ended before this worker could watch it
        parent = os.getppid()
        if owner not in (parent, _parent_of(parent)):
            return
        if parent != owner:
            # the fork server lives on while any of its children does: the
            # end of the pipe says that owner has ended
            threading.Thread(target=watch_hang_up, daemon=True).start()
        env = make()
        pipe.send(("ok", (env.observation_space, env.action_space)))
        needs_reset = True
        while True:
            cmd, arg = pipe.recv()
            if cmd == "reset":
                obs, info = env.reset(seed=arg)
                needs_reset = False
                pipe.send(("ok", (obs, info)))
            elif cmd == "step":
                if needs_reset and autoreset == "next_step":
                    obs, info = env.reset()
                    needs_reset = False
                    pipe.send(("ok", (obs, 0.0, False, False, info)))
                    continue
                obs, r, term, trunc, info = env.step(arg)
                if term or trunc:
                    if autoreset == "same_step":
                        info = dict(info, final_obs=obs, final_info=dict(info))
                        obs, reset_info = env.reset()
                        info.update({"reset_" + k: v for k, v in reset_info.items()})
                    else:
                        needs_reset = True
                pipe.send(("ok", (obs, r, term, trunc, info)))
            elif cmd == "records":
                pipe.send(("ok", env.records))
            elif cmd == "close":
                break
    except (KeyboardInterrupt, EOFError, _Ended):
        pass
    except BaseException as e:  # sent to the parent, raised there
        try:
            pipe.send(("error", "%s: %s" % (type(e).__name__, e)))
        except Exception:
            pass
    finally:
        ending = True  # a second signal does not cut the closing short
        if env is not None:
            env.close()
        pipe.close()


class VectorEnv(_Closing):
    """N environments, each in a process of its own with its own server,
    behind one batched interface, as Gymnasium's vector environments.

    env_fns: a list of functions, each making one Env (called in its
    process: each starts its own stand-in or rcssserver on free ports).
    reset(seed=None) -> (observations (N, ...), infos); step(actions) ->
    (observations, rewards (N,), terminations (N,), truncations (N,),
    infos), every step of every environment exactly one server cycle.

    Automatic reset (autoreset_mode), as Gymnasium 1.x does it:
      "next_step" (the default): after an environment's episode ended, its
        next step() ignores that environment's action and resets it: the
        observation is its new episode's first, reward 0, terminated and
        truncated False;
      "same_step": the reset happens in the step that ended the episode:
        the observation is already the next episode's, and
        infos["final_obs"] / infos["final_info"] hold the last one's.
    infos: a dict of arrays, one entry per environment (with a boolean
    "_KEY" array saying which environments have KEY), as Gymnasium's.
    reset(seed=S) passes S + i to environment i, which takes only the seed
    it was made with: make environment i with seed=S + i (or reset()).

    The workers and their servers end with this process: close() (or the
    end of a with block, or the process's exit) closes their environments;
    so does a SIGTERM, before it goes on to the handler it had (when it had
    none, the process still dies of it); when this process ends otherwise
    (SIGKILL), each worker closes its own.
    """

    _closed = True  # until the workers start
    _owner = None

    def __init__(self, env_fns, autoreset_mode="next_step", context=None):
        _need_numpy()
        if autoreset_mode not in ("next_step", "same_step"):
            raise ValueError("autoreset_mode must be 'next_step' or 'same_step', not %r" % (autoreset_mode,))
        env_fns = list(env_fns)
        if not env_fns:
            raise ValueError("env_fns: at least one environment")
        if context is None:
            context = "fork" if "fork" in multiprocessing.get_all_start_methods() else "spawn"
        ctx = multiprocessing.get_context(context)
        self.num_envs = len(env_fns)
        self.autoreset_mode = autoreset_mode
        self._pipes = []
        self._procs = []
        self._owner = os.getpid()
        self._closed = False
        # open before the first worker starts: each closes the ends of the
        # pipes of every open vector environment it was forked with
        _open.add(self)
        _hold_sigterm()
        try:
            for fn in env_fns:
                parent, child = ctx.Pipe()
                self._pipes.append(parent)
                try:
                    p = ctx.Process(target=_worker, args=(child, fn, autoreset_mode, self._owner), daemon=True)
                    p.start()
                finally:
                    child.close()
                self._procs.append(p)
            spaces = [self._receive(k) for k in range(self.num_envs)]
        except BaseException:
            self.close()
            raise
        self.single_observation_space, self.single_action_space = spaces[0]
        self.observation_space = Box(-np.inf, np.inf, shape=(self.num_envs,) + self.single_observation_space.shape,
                                     dtype=np.float32) if isinstance(self.single_observation_space, Box) else None
        self.action_space = None

    def _receive(self, k):
        try:
            status, value = self._pipes[k].recv()
        except (EOFError, OSError):
            if self._closed:  # by a SIGTERM under way
                raise RuntimeError("the vector environment is closed")
            raise RuntimeError("environment %d: its process ended" % k)
        if status == "error":
            raise RuntimeError("environment %d: %s" % (k, value))
        return value

    @staticmethod
    def _batch_infos(infos):
        keys = []
        for info in infos:
            for k in info:
                if k not in keys:
                    keys.append(k)
        out = {}
        for k in keys:
            values = [info.get(k) for info in infos]
            present = np.array([k in info for info in infos])
            if all(isinstance(v, (bool, np.bool_)) for v, p in zip(values, present) if p):
                arr = np.array([bool(v) if p else False for v, p in zip(values, present)])
            elif all(isinstance(v, (int, np.integer)) and not isinstance(v, bool) for v, p in zip(values, present) if p):
                arr = np.array([int(v) if p else 0 for v, p in zip(values, present)])
            else:
                arr = np.empty(len(infos), dtype=object)
                for i, v in enumerate(values):
                    arr[i] = v
            out[k] = arr
            out["_" + k] = present
        return out

    def reset(self, seed=None, options=None):
        seeds = [None] * self.num_envs if seed is None else (list(seed) if isinstance(seed, (list, tuple)) else
                                                              [seed + k for k in range(self.num_envs)])
        for k, pipe in enumerate(self._pipes):
            pipe.send(("reset", seeds[k]))
        results = [self._receive(k) for k in range(self.num_envs)]
        return np.stack([r[0] for r in results]), self._batch_infos([r[1] for r in results])

    def step(self, actions):
        if len(actions) != self.num_envs:
            raise ValueError("actions: one per environment (%d), not %d" % (self.num_envs, len(actions)))
        for pipe, a in zip(self._pipes, actions):
            pipe.send(("step", a.item() if isinstance(a, np.generic) else a))
        results = [self._receive(k) for k in range(self.num_envs)]
        obs = np.stack([r[0] for r in results])
        rewards = np.array([r[1] for r in results], dtype=np.float64)
        terms = np.array([r[2] for r in results], dtype=bool)
        truncs = np.array([r[3] for r in results], dtype=bool)
        return obs, rewards, terms, truncs, self._batch_infos([r[4] for r in results])

    def records(self):
        """Every environment's episode records, one list per environment."""
        for pipe in self._pipes:
            pipe.send(("records", None))
        return [self._receive(k) for k in range(self.num_envs)]

    def close(self):
        """Tells the workers to close their environments (which stops their
        servers) and waits for them; a worker that has not ended after
        _CLOSE_SECONDS is terminated, one still running _TERMINATE_SECONDS
        later killed (its server then ends with it)."""
        if self._closed or self._owner != os.getpid():
            return
        self._closed = True
        _open.discard(self)
        try:
            for pipe in self._pipes:
                try:
                    pipe.send(("close", None))
                except (OSError, ValueError):
                    pass
            for seconds, then in ((_CLOSE_SECONDS, "terminate"), (_TERMINATE_SECONDS, "kill")):
                deadline = time.monotonic() + seconds
                for p in self._procs:
                    p.join(max(0.0, deadline - time.monotonic()))
                for p in self._procs:
                    if p.is_alive():
                        getattr(p, then)()
            for p in self._procs:
                p.join()
        finally:
            for pipe in self._pipes:
                pipe.close()
            _release_sigterm()
