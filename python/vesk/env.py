"""vesk.env: a learning environment on the drills of vesk.

Env follows Gymnasium's contract (reset(seed, options) -> (obs, info),
step(action) -> (obs, reward, terminated, truncated, info)), ParallelEnv
PettingZoo's parallel API (dicts keyed by agent name), VectorEnv
Gymnasium's vector environments (one process and one server per
environment).  None of them needs gymnasium or pettingzoo: the spaces are
small classes of our own with the same attributes; space.to_gymnasium()
makes the gymnasium space when gymnasium is installed.

This file is compiled into the module vesk (vesk.env); _vesk is the
module itself.
"""

import math
import multiprocessing
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

try:
    import numpy as np
except ImportError:  # the rest of vesk works without numpy; the environments need it
    np = None

__all__ = ["Box", "Discrete", "Dict", "Env", "ParallelEnv", "VectorEnv", "RcssServer",
           "OBSERVATION_LAYOUT", "DISCRETE_ACTIONS", "LOW_LEVEL_ACTIONS", "default_reward"]

_LAYOUT = _vesk._ENV_LAYOUT  # noqa: F821 (set by the module before this file runs)
_KIND = {name: i for i, name in enumerate(_LAYOUT["actions"])}

#: the discrete action set: index -> what the player does
DISCRETE_ACTIONS = ("noop", "dash_forward", "turn_left", "turn_right", "kick_to_goal", "dash_to_ball")
#: the low-level kinds, with their arguments
LOW_LEVEL_ACTIONS = ("noop", "dash", "turn", "kick", "tackle", "catch")


def _need_numpy():
    if np is None:
        raise ImportError("the learning environment needs numpy (Debian: python3-numpy)")


# ---------------------------------------------------------------------------
# spaces
# ---------------------------------------------------------------------------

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


# ---------------------------------------------------------------------------
# the observation's layout
# ---------------------------------------------------------------------------

def _observation_layout():
    b = _LAYOUT["player_block"]
    fields = ("present", "x", "y", "vx", "vy", "cos_body", "sin_body", "stamina", "kickable", "goalie")
    names = ["episode_cycles", "play_mode", "ball_x", "ball_y", "ball_vx", "ball_vy"]
    names += ["self_" + f for f in fields]
    for k in range(10):
        names += ["mate%d_%s" % (k, f) for f in fields]
    for u in range(1, 12):
        names += ["opp%d_%s" % (u, f) for f in fields]
    assert len(names) == _LAYOUT["observation_size"]
    view = ["see_age", "ball_seen", "ball_dist", "ball_dir"]
    for k in range(10):
        view += ["mate%d_seen" % k, "mate%d_dist" % k, "mate%d_dir" % k]
    for u in range(1, 12):
        view += ["opp%d_seen" % u, "opp%d_dist" % u, "opp%d_dir" % u]
    assert len(view) == _LAYOUT["view_size"]
    return {"state": tuple(names), "view": tuple(view), "player_block": b, "player_fields": fields,
            "ball": _LAYOUT["ball"], "self": _LAYOUT["self"], "teammates": _LAYOUT["teammates"],
            "opponents": _LAYOUT["opponents"]}


#: names of the observation's values ("state": the world model, "view": the player's own see)
OBSERVATION_LAYOUT = _observation_layout()


def default_reward(outcome_rewards):
    """The default reward: outcome_rewards[outcome] at the step that ended the
    episode (0 for other outcomes and for every other step)."""
    table = dict(outcome_rewards)

    def reward(prev_obs, obs, outcome):
        return float(table.get(outcome, 0.0)) if outcome is not None else 0.0
    return reward


# ---------------------------------------------------------------------------
# servers
# ---------------------------------------------------------------------------

def _free_udp_ports(count, tries=200):
    """A base port P with P .. P+count-1 free on 127.0.0.1 for UDP (at this moment)."""
    rng = random.Random()
    for _ in range(tries):
        base = rng.randrange(20000, 60000 - count)
        socks = []
        try:
            for k in range(count):
                s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                socks.append(s)
                s.bind(("127.0.0.1", base + k))
            return base
        except OSError:
            continue
        finally:
            for s in socks:
                s.close()
    raise RuntimeError("no free UDP ports found on 127.0.0.1")


def _die_with_parent():
    """In the child before exec: a SIGTERM when the process that started it ends (Linux)."""
    try:
        import ctypes
        ctypes.CDLL(None, use_errno=True).prctl(1, int(signal.SIGTERM))  # PR_SET_PDEATHSIG
    except Exception:
        pass


def _find_program(name, env_var, beside_standin=True):
    path = os.environ.get(env_var)
    if path:
        return path
    if beside_standin:
        try:
            p = os.path.join(os.path.dirname(_vesk.standin_path()), name)  # noqa: F821
            if os.access(p, os.X_OK):
                return p
        except Exception:
            pass
    p = shutil.which(name)
    if p:
        return p
    return None


class RcssServer:
    """The real simulator server (rcssserver) on free ports of 127.0.0.1, in
    synchronous mode with a trainer (coach mode), in a scratch folder of its
    own with every log off (game_log=PATH keeps the game log, text version 6).

    path: the program (default: $RCSSSERVER, else rcssserver on the PATH);
    params: more "server::name=value" arguments (they win).  .host, .port
    (player port), .trainer_port, .stop(); a context manager.  It leaves the
    caller's process group (a Ctrl-C in the terminal stops the learner, not
    the server) and ends with the process that started it.
    """

    def __init__(self, params=(), path=None, game_log=None, timeout=10.0, synch=True):
        self.path = path or os.environ.get("RCSSSERVER") or shutil.which("rcssserver")
        if not self.path or not os.access(self.path, os.X_OK):
            raise FileNotFoundError("no rcssserver: set RCSSSERVER or put rcssserver on the PATH")
        self.host = "127.0.0.1"
        self.game_log = game_log
        self._dir = tempfile.mkdtemp(prefix="vesk-rcssserver-")
        os.makedirs(os.path.join(self._dir, "conf"))
        self.proc = None
        last = ""
        for _ in range(5):
            base = _free_udp_ports(3)
            self.port, self.trainer_port, self.coach_port = base, base + 1, base + 2
            args = [self.path, "server::port=%d" % base, "server::coach_port=%d" % (base + 1),
                    "server::olcoach_port=%d" % (base + 2), "server::coach=true",
                    "server::synch_mode=%s" % ("true" if synch else "false"),
                    "server::game_logging=false", "server::text_logging=false",
                    "server::keepaway_logging=false", "server::profile=false"]
            if game_log:
                logs = os.path.join(self._dir, "logs")
                os.makedirs(logs, exist_ok=True)
                args += ["server::game_logging=true", "server::game_log_dir=" + logs,
                         "server::game_log_fixed=true", "server::game_log_fixed_name=game",
                         "server::game_log_dated=false", "server::game_log_compression=0",
                         "server::game_log_version=6", "server::record_messages=true"]
            args += list(params)
            env = dict(os.environ, RCSS_CONF_DIR=os.path.join(self._dir, "conf"), HOME=self._dir)
            self._out = open(os.path.join(self._dir, "server.out"), "wb")
            self.proc = subprocess.Popen(args, cwd=self._dir, env=env, stdin=subprocess.DEVNULL,
                                         stdout=self._out, stderr=subprocess.STDOUT, start_new_session=True,
                                         preexec_fn=_die_with_parent)
            if self._wait_ready(timeout):
                return
            last = self.output()
            self._kill()
            if "ddress already in use" not in last:
                break
        self.stop()
        raise RuntimeError("rcssserver did not start:\n" + last[-2000:])

    def _wait_ready(self, timeout):
        deadline = time.monotonic() + timeout
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.settimeout(0.1)
        try:
            while time.monotonic() < deadline:
                if self.proc.poll() is not None:
                    return False
                try:
                    s.sendto(b"(ready?)\0", (self.host, self.coach_port))
                    s.recvfrom(4096)
                    return True
                except OSError:
                    time.sleep(0.05)
        finally:
            s.close()
        return False

    def output(self):
        try:
            with open(os.path.join(self._dir, "server.out"), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def _kill(self):
        if self.proc and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except OSError:
                pass
            self.proc.wait()

    def stop(self, timeout=10.0):
        """Stops the server (SIGINT, so that it closes its game log), copies the
        game log to game_log, and removes the scratch folder."""
        if self.proc and self.proc.poll() is None:
            try:
                os.kill(self.proc.pid, signal.SIGINT)
                self.proc.wait(timeout)
            except (OSError, subprocess.TimeoutExpired):
                self._kill()
        if self.game_log and os.path.isdir(self._dir):
            src = os.path.join(self._dir, "logs", "game.rcg")
            if os.path.exists(src):
                shutil.copyfile(src, self.game_log)
        if getattr(self, "_out", None):
            self._out.close()
            self._out = None
        shutil.rmtree(self._dir, ignore_errors=True)

    @property
    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def __del__(self):
        try:
            self.stop()
        except Exception:
            pass


class _Team:
    """The sample team zuno_team on a server of our own, in a process group of its own."""

    def __init__(self, host, port, team, players, goalie, seed=1):
        path = _find_program("zuno_team", "VESK_ZUNO_TEAM")
        if not path:
            raise FileNotFoundError("no zuno_team: set VESK_ZUNO_TEAM or put it beside the stand-in")
        self._out = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([path, "--host", host, "--port", str(port), "--team", team,
                                      "--players", str(players), "--goalie", "on" if goalie else "off",
                                      "--seed", str(seed)],
                                     stdin=subprocess.DEVNULL, stdout=self._out,
                                     stderr=subprocess.STDOUT, start_new_session=True,
                                     preexec_fn=_die_with_parent)

    def wait_first(self, timeout=10.0):
        """Waits until the team's first player is on the field (it says so)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self._out.seek(0)
            if b" player 1 is " in self._out.read():
                return
            if self.proc.poll() is not None:
                break
            time.sleep(0.02)
        self._out.seek(0)
        raise RuntimeError("zuno_team did not register: " + self._out.read().decode("utf-8", "replace")[-500:])

    def stop(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self.proc.pid, signal.SIGKILL)
                except OSError:
                    pass
                self.proc.wait()


# ---------------------------------------------------------------------------
# the environments
# ---------------------------------------------------------------------------

def _parse_agent(agent, what="agents"):
    """'l', 'r', 'l:goalie', ('l', True) -> (side, goalie)."""
    if isinstance(agent, tuple) and len(agent) == 2:
        side, goalie = agent
        if not isinstance(goalie, bool):
            raise TypeError("%s: a goalie flag must be a bool, not %s" % (what, type(goalie).__name__))
    elif isinstance(agent, str):
        side, _, rest = agent.partition(":")
        if rest not in ("", "g", "goalie"):
            raise ValueError("%s: '%s' is not 'l', 'r', 'l:goalie' or 'r:goalie'" % (what, agent))
        goalie = bool(rest)
    else:
        raise TypeError("%s: an agent is 'l', 'r', 'l:goalie', 'r:goalie' or (side, goalie), not %s"
                        % (what, type(agent).__name__))
    if side not in ("l", "r"):
        raise ValueError("%s: the side must be 'l' or 'r', not %r" % (what, side))
    return side, goalie


_STANDIN_DEFAULTS = ["--players", "still"]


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


class ParallelEnv(_Closing):
    """Several controlled players at once, as PettingZoo's parallel API.

    drill: a vesk.Drill (its setup starts an episode, its outcomes end it
    (terminated, the label in info["outcome"]), its cycle limit truncates
    it (truncated, outcome "time_out")).

    agents: a list of 'l', 'r', 'l:goalie', 'r:goalie' (or (side, goalie)
    pairs); they register left ones first, in order, and are named by the
    side and number the server gives them ("l1", "r2" ...).

    The server, one of:
      standin=True, a list of the stand-in's options, a dict of StandIn
        options, or a vesk.StandIn started with player_port=0 and sync=True:
        the stand-in (its own players still unless the options say
        otherwise);
      rcssserver=True, a path, or a vesk.RcssServer: the real server;
      host, port (trainer), player_port: a synchronous server of your own.
    opponents: None, or "zuno_team" (on a real server the environment
      starts, the sample team plays the side that has no agent, with
      opponent_players players, the first its goalie).

    episodes: 0 (the default) for as many as asked for, else exactly that
      many: the reset after the last one raises RuntimeError.
    seed: the drill's draws (reset(seed=...) before the first episode too).
    cycle_limit: 0 for the drill's own.
    actions: "discrete" (DISCRETE_ACTIONS) or "low_level" (a Dict of a
      "kind" out of LOW_LEVEL_ACTIONS and each kind's arguments).
    observation: "state" (the trainer's world model, OBSERVATION_LAYOUT),
      "view" (the player's own see message; rcssserver only: the stand-in
      sends no see) or "both" (a dict).
    frame: "absolute" (the server's frame) or "relative" (centred on the
      agent, x along its body).
    reward: reward(prev_obs, obs, outcome) for every agent, or a dict of
      them by agent name; default: default_reward(outcome_rewards), with
      outcome_rewards {"goal": 1.0} and the sign turned for right agents.
    think_timeout: how long the server waits for a (done), seconds: 1.25 on
      rcssserver; on a stand-in the environment starts, it sets the
      stand-in's --think-timeout (default 1.25 as well); for a vesk.StandIn
      given, that stand-in's --think-timeout (its default: 1 s).
    """

    metadata = {"render_modes": [], "name": "vesk_parallel_v0"}

    def __init__(self, drill, agents=("l",), *, standin=None, rcssserver=None, host=None, port=None,
                 player_port=None, opponents=None, opponent_players=11, episodes=0, seed=None, cycle_limit=0,
                 actions="discrete", observation="state", frame="absolute", reward=None,
                 outcome_rewards=None, think_timeout=None, team_left="MORVEL", team_right="RIVALS",
                 results=None, game_log=None, quiet=True, server_wait_seconds=5.0, reset_seconds=30.0):
        _need_numpy()
        wanted = [_parse_agent(a) for a in agents]
        if not wanted:
            raise ValueError("agents: at least one agent")
        if actions not in ("discrete", "low_level"):
            raise ValueError("actions must be 'discrete' or 'low_level', not %r" % (actions,))
        if observation not in ("state", "view", "both"):
            raise ValueError("observation must be 'state', 'view' or 'both', not %r" % (observation,))
        if frame not in ("absolute", "relative"):
            raise ValueError("frame must be 'absolute' or 'relative', not %r" % (frame,))
        if opponents not in (None, "zuno_team"):
            raise ValueError("opponents must be None or 'zuno_team', not %r" % (opponents,))
        if isinstance(opponent_players, bool) or not isinstance(opponent_players, int) \
                or not 1 <= opponent_players <= 11:
            raise ValueError("opponent_players must be 1 to 11, not %r" % (opponent_players,))
        if isinstance(episodes, bool) or not isinstance(episodes, int) or episodes < 0:
            raise ValueError("episodes must be an int, 0 or more, not %r" % (episodes,))
        servers = sum(x is not None and x is not False for x in (standin, rcssserver)) + (host is not None or port is not None)
        if servers > 1:
            raise ValueError("give one server: standin, rcssserver, or host and port")
        if think_timeout is not None and not (isinstance(think_timeout, (int, float)) and think_timeout > 0.1):
            raise ValueError("think_timeout must be a number of seconds above 0.1, not %r" % (think_timeout,))
        self._actions_kind = actions
        self._observation_kind = observation
        self._episodes = episodes
        self._seed = seed
        self._seeded = seed is not None
        self._owned = []
        self._team = None
        self._core = None
        self._closed = False
        self._needs_reset = True
        self._started = False

        timeout = 1.25 if think_timeout is None else float(think_timeout)
        sides = {s for s, _ in wanted}
        if opponents == "zuno_team" and len(sides) == 2:
            raise ValueError("opponents='zuno_team' needs every agent on one side")
        if opponents == "zuno_team" and not (rcssserver is not None and rcssserver is not False):
            raise ValueError("opponents='zuno_team' plays on a real server the environment starts (rcssserver=...)")

        team_first = None
        if standin is not None and standin is not False:
            if isinstance(standin, _vesk.StandIn):  # noqa: F821
                server = standin
                if think_timeout is None:
                    # how long that stand-in waits: its --think-timeout, 1000 ms by default
                    args = list(server.args)
                    ms = 1000
                    for k in range(len(args) - 1):
                        if args[k] == "--think-timeout":
                            ms = int(args[k + 1])
                    timeout = ms / 1000.0
            else:
                args = ["--sync", "--player-port", "0", "--think-timeout", str(int(round(timeout * 1000)))]
                if standin is True:
                    server = _vesk.StandIn(*(args + _STANDIN_DEFAULTS))  # noqa: F821
                elif isinstance(standin, dict):
                    opts = dict(standin)
                    opts.setdefault("players", "still")
                    server = _vesk.StandIn(*args, **opts)  # noqa: F821
                elif isinstance(standin, (list, tuple)):
                    server = _vesk.StandIn(*(args + _STANDIN_DEFAULTS + [str(a) for a in standin]))  # noqa: F821
                else:
                    raise TypeError("standin must be True, a list of options, a dict or a vesk.StandIn, not %s"
                                    % type(standin).__name__)
                self._owned.append(server)
            if not server.player_port:
                raise ValueError("standin: the stand-in needs a player port (player_port=0) and sync=True")
            host, tport, pport = server.host, server.port, server.player_port
        elif rcssserver is not None and rcssserver is not False:
            if isinstance(rcssserver, RcssServer):
                server = rcssserver
            else:
                server = RcssServer(path=None if rcssserver is True else str(rcssserver), game_log=game_log)
                self._owned.append(server)
            host, tport, pport = server.host, server.trainer_port, server.port
            if opponents == "zuno_team":
                other = "r" if "l" in sides else "l"
                name = team_right if other == "r" else team_left
                team_first = (other, name)
        else:
            host = host or "localhost"
            tport = 6001 if port is None else port
            pport = 6000 if player_port is None else player_port

        try:
            if team_first is not None and team_first[0] == "l":
                # on rcssserver the first team to come plays left
                self._team = _Team(host, pport, team_first[1], opponent_players, True)
                self._team.wait_first()
            options = dict(host=host, trainer_port=tport, player_port=pport, team_left=team_left,
                           team_right=team_right, agents=wanted, episodes=episodes, cycle_limit=cycle_limit,
                           seed=seed, think_timeout=timeout, frame=frame, results=results,
                           game_log=None if rcssserver else game_log, quiet=quiet,
                           server_wait_seconds=float(server_wait_seconds), reset_seconds=float(reset_seconds))
            if team_first is not None:
                # the first episode waits for the whole sample team
                options["wait_ours" if team_first[0] == "l" else "wait_theirs"] = opponent_players
            self._core = _vesk._EnvCore(drill, options)  # noqa: F821
            self._core.open()
            if team_first is not None and team_first[0] == "r":
                self._team = _Team(host, pport, team_first[1], opponent_players, True)
        except BaseException:
            self.close()
            raise

        self.possible_agents = ["%s%d" % (side, unum) for side, unum, _ in self._core.agents]
        self.agents = []
        self._sides = {name: side for name, (side, _, _) in zip(self.possible_agents, self._core.agents)}
        n = len(self.possible_agents)
        self._obs = np.zeros((n, _LAYOUT["observation_size"]), dtype=np.float32)
        self._view = np.zeros((n, _LAYOUT["view_size"]), dtype=np.float32) if observation != "state" else None
        self._actions = np.zeros((n, 3), dtype=np.float64)
        self._prev = None

        if outcome_rewards is None:
            outcome_rewards = {"goal": 1.0}
        base = default_reward(outcome_rewards)
        if reward is None:
            def flipped(prev_obs, obs, outcome):
                return -base(prev_obs, obs, outcome)
            self._rewards = {a: (base if self._sides[a] == "l" else flipped) for a in self.possible_agents}
        elif callable(reward):
            self._rewards = {a: reward for a in self.possible_agents}
        elif isinstance(reward, dict):
            missing = set(self.possible_agents) - set(reward)
            if missing:
                self.close()
                raise ValueError("reward: no function for %s" % ", ".join(sorted(missing)))
            self._rewards = dict(reward)
        else:
            self.close()
            raise TypeError("reward must be a function or a dict of them by agent, not %s" % type(reward).__name__)

        self._spaces()

    def _spaces(self):
        sp = self._core.ranges
        state = Box(-np.inf, np.inf, shape=(_LAYOUT["observation_size"],), dtype=np.float32)
        view = Box(-np.inf, np.inf, shape=(_LAYOUT["view_size"],), dtype=np.float32)
        if self._observation_kind == "state":
            obs = state
        elif self._observation_kind == "view":
            obs = view
        else:
            obs = Dict({"state": state, "view": view})
        if self._actions_kind == "discrete":
            act = Discrete(len(DISCRETE_ACTIONS))
        else:
            def box(lo, hi):
                return Box(np.array(lo, dtype=np.float32), np.array(hi, dtype=np.float32))
            act = Dict({
                "kind": Discrete(len(LOW_LEVEL_ACTIONS)),
                "dash": box([sp["min_dash_power"], sp["min_dash_angle"]], [sp["max_dash_power"], sp["max_dash_angle"]]),
                "turn": box([sp["minmoment"]], [sp["maxmoment"]]),
                "kick": box([sp["minpower"], sp["minmoment"]], [sp["maxpower"], sp["maxmoment"]]),
                "tackle": box([sp["minmoment"]], [sp["maxmoment"]]),
                "catch": box([sp["min_catch_angle"]], [sp["max_catch_angle"]]),
            })
        self._observation_spaces = {a: obs for a in self.possible_agents}
        self._action_spaces = {a: act for a in self.possible_agents}

    @property
    def observation_spaces(self):
        return dict(self._observation_spaces)

    @property
    def action_spaces(self):
        return dict(self._action_spaces)

    def observation_space(self, agent):
        return self._observation_spaces[agent]

    def action_space(self, agent):
        return self._action_spaces[agent]

    @property
    def num_agents(self):
        return len(self.agents)

    @property
    def max_num_agents(self):
        return len(self.possible_agents)

    @property
    def records(self):
        """Every finished episode's record (dicts: index, outcome, cycles, ball_end ...)."""
        return self._core.records if self._core else []

    @property
    def counters(self):
        """steps, late_steps, skipped_episodes, abandoned_episodes, episodes_done."""
        return self._core.counters

    # -- conversions --------------------------------------------------------

    def _encode(self, i, agent, action):
        row = self._actions[i]
        if self._actions_kind == "discrete":
            if isinstance(action, (bool, np.bool_)) or not isinstance(action, (int, np.integer)) \
                    and not (isinstance(action, np.ndarray) and action.shape == () and action.dtype.kind in "iu"):
                raise TypeError("action of %s: an int of 0 to %d, not %s"
                                % (agent, len(DISCRETE_ACTIONS) - 1, type(action).__name__))
            a = int(action)
            if not 0 <= a < len(DISCRETE_ACTIONS):
                raise ValueError("action of %s: %d is not 0 to %d" % (agent, a, len(DISCRETE_ACTIONS) - 1))
            row[0] = _KIND[DISCRETE_ACTIONS[a]]
            row[1] = row[2] = 0.0
            return
        if isinstance(action, dict):
            if "kind" not in action:
                raise ValueError("action of %s: a dict with 'kind' and that kind's arguments" % agent)
            kind = action["kind"]
            if isinstance(kind, str):
                if kind not in LOW_LEVEL_ACTIONS:
                    raise ValueError("action of %s: kind %r is not one of %s" % (agent, kind, ", ".join(LOW_LEVEL_ACTIONS)))
                kind = LOW_LEVEL_ACTIONS.index(kind)
            args = action.get(LOW_LEVEL_ACTIONS[int(kind)] if 0 <= int(kind) < len(LOW_LEVEL_ACTIONS) else "", ())
        elif isinstance(action, (tuple, list, np.ndarray)):
            if len(action) == 0:
                raise ValueError("action of %s: (kind, arguments...)" % agent)
            kind, args = action[0], action[1:]
            if isinstance(kind, str):
                if kind not in LOW_LEVEL_ACTIONS:
                    raise ValueError("action of %s: kind %r is not one of %s" % (agent, kind, ", ".join(LOW_LEVEL_ACTIONS)))
                kind = LOW_LEVEL_ACTIONS.index(kind)
            if len(args) == 1 and np.ndim(args[0]) == 1:
                args = args[0]
        else:
            raise TypeError("action of %s: a dict {'kind': K, NAME: args} or a tuple (kind, args...), not %s"
                            % (agent, type(action).__name__))
        try:
            k = int(kind)
        except (TypeError, ValueError):
            raise TypeError("action of %s: the kind must be an int or a name, not %r" % (agent, kind))
        if not 0 <= k < len(LOW_LEVEL_ACTIONS):
            raise ValueError("action of %s: kind %d is not 0 to %d" % (agent, k, len(LOW_LEVEL_ACTIONS) - 1))
        vals = np.asarray(args, dtype=np.float64).ravel()
        need = {0: 0, 1: 2, 2: 1, 3: 2, 4: 1, 5: 1}[k]
        if vals.size < need:
            raise ValueError("action of %s: %s takes %d argument(s), not %d" % (agent, LOW_LEVEL_ACTIONS[k], need, vals.size))
        if not np.all(np.isfinite(vals[:need])):
            raise ValueError("action of %s: the arguments must be finite numbers" % agent)
        row[0] = _KIND[LOW_LEVEL_ACTIONS[k]]
        row[1] = vals[0] if need >= 1 else 0.0
        row[2] = vals[1] if need >= 2 else 0.0

    def _observations(self):
        out = {}
        for i, a in enumerate(self.possible_agents):
            if self._observation_kind == "state":
                out[a] = self._obs[i].copy()
            elif self._observation_kind == "view":
                out[a] = self._view[i].copy()
            else:
                out[a] = {"state": self._obs[i].copy(), "view": self._view[i].copy()}
        return out

    @staticmethod
    def _info(res):
        terminated, truncated, outcome, late, missed, episode, steps, cycle = res
        return {"outcome": outcome, "episode": episode, "episode_cycles": steps, "cycle": cycle,
                "late": late, "missed_steps": missed}

    # -- the API ------------------------------------------------------------

    def reset(self, seed=None, options=None):
        """Runs until the next episode has started; (observations, infos).

        seed: only before the first episode (the drill's draws come from one
        engine per environment; the server's own noise from its --seed);
        later it raises ValueError.  options: unused (None).
        """
        if self._closed:
            raise RuntimeError("the environment is closed")
        if seed is not None:
            if self._started and not (self._seeded and seed == self._seed):
                raise ValueError("seed: the drill's engine is seeded once, when the environment is made "
                                 "(ParallelEnv(..., seed=%r)); reset(seed=...) cannot seed it again" % (seed,))
            if not self._started and seed != self._seed:
                raise ValueError("seed: give the seed when the environment is made (seed=%r)" % (seed,))
        if options is not None and not isinstance(options, dict):
            raise TypeError("options must be a dict or None")
        res = self._core.reset(self._obs, self._view)
        self._started = True
        self._needs_reset = False
        self.agents = list(self.possible_agents)
        obs = self._observations()
        self._prev = obs
        info = self._info(res)
        return obs, {a: dict(info) for a in self.agents}

    def step(self, actions):
        """One cycle: every agent's action; (observations, rewards, terminations, truncations, infos)."""
        if self._closed:
            raise RuntimeError("the environment is closed")
        if self._needs_reset:
            raise RuntimeError("reset() first: the episode has ended (or none has begun)")
        if not isinstance(actions, dict):
            raise TypeError("actions must be a dict by agent name, not %s" % type(actions).__name__)
        unknown = set(actions) - set(self.possible_agents)
        if unknown:
            raise ValueError("actions: no agent named %s" % ", ".join(sorted(map(str, unknown))))
        for i, a in enumerate(self.possible_agents):
            if a in actions:
                self._encode(i, a, actions[a])
            else:
                self._actions[i] = 0.0  # missing: a no-op
        res = self._core.step(self._actions, self._obs, self._view)
        terminated, truncated, outcome = res[0], res[1], res[2]
        obs = self._observations()
        info = self._info(res)
        if outcome is not None:
            records = self._core.records
            if records:
                info["record"] = records[-1]
        rewards = {a: float(self._rewards[a](self._prev[a], obs[a], outcome)) for a in self.possible_agents}
        self._prev = obs
        terms = {a: bool(terminated) for a in self.possible_agents}
        truncs = {a: bool(truncated) for a in self.possible_agents}
        infos = {a: dict(info) for a in self.possible_agents}
        if terminated or truncated:
            self._needs_reset = True
            self.agents = []
        return obs, rewards, terms, truncs, infos

    def close(self):
        """The players and the trainer leave; servers and teams the environment started stop."""
        if self._closed:
            return
        self._closed = True
        if self._core is not None:
            self._core.close()
        if self._team is not None:
            self._team.stop()
        for s in self._owned:
            s.stop()
        self._owned = []

    def render(self):
        return None

    def state(self):
        """The whole field as the trainer sees it (the first agent's observation in the absolute frame
        when frame="absolute")."""
        return self._obs[0].copy()


class Env:
    """One controlled player, as a Gymnasium environment: reset(seed=None,
    options=None) -> (observation, info), step(action) -> (observation,
    reward, terminated, truncated, info), observation_space, action_space.

    agent: 'l', 'r', 'l:goalie' or 'r:goalie'; every other option is
    ParallelEnv's.  info: outcome (the label that ended the episode, else
    None), episode, episode_cycles, cycle, late, missed_steps, and record
    (the episode record) at its end.  reward(prev_obs, obs, outcome).
    """

    metadata = {"render_modes": []}
    render_mode = None

    def __init__(self, drill, agent="l", **options):
        self._env = ParallelEnv(drill, [agent], **options)
        self.agent = self._env.possible_agents[0]
        self.observation_space = self._env.observation_space(self.agent)
        self.action_space = self._env.action_space(self.agent)
        self.reward_range = (-math.inf, math.inf)

    @property
    def unwrapped(self):
        return self

    @property
    def records(self):
        return self._env.records

    @property
    def counters(self):
        return self._env.counters

    def reset(self, seed=None, options=None):
        obs, infos = self._env.reset(seed=seed, options=options)
        return obs[self.agent], infos[self.agent]

    def step(self, action):
        obs, rewards, terms, truncs, infos = self._env.step({self.agent: action})
        a = self.agent
        return obs[a], rewards[a], terms[a], truncs[a], infos[a]

    def close(self):
        self._env.close()

    def render(self):
        return None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# ---------------------------------------------------------------------------
# many environments, one process each
# ---------------------------------------------------------------------------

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
