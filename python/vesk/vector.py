"""Many environments, one process each, behind one batched interface
(VectorEnv), as Gymnasium's vector environments."""

import multiprocessing

from ._support import _Closing, _need_numpy, np
from .spaces import Box

__all__ = ["VectorEnv"]


def _worker(pipe, make, autoreset):
    env = None
    try:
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
    except KeyboardInterrupt:
        pass
    except BaseException as e:  # sent to the parent, raised there
        try:
            pipe.send(("error", "%s: %s" % (type(e).__name__, e)))
        except Exception:
            pass
    finally:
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
    """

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
        self._closed = False
        try:
            for fn in env_fns:
                parent, child = ctx.Pipe()
                p = ctx.Process(target=_worker, args=(child, fn, autoreset_mode), daemon=True)
                p.start()
                child.close()
                self._pipes.append(parent)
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
        except EOFError:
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
        if self._closed:
            return
        self._closed = True
        for pipe in self._pipes:
            try:
                pipe.send(("close", None))
            except (OSError, BrokenPipeError):
                pass
        for p in self._procs:
            p.join(10)
            if p.is_alive():
                p.terminate()
                p.join()
        for pipe in self._pipes:
            pipe.close()
