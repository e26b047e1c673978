"""vesk.env: a learning environment on the drills of vesk.

Env follows Gymnasium's contract (reset(seed, options) -> (obs, info),
step(action) -> (obs, reward, terminated, truncated, info)), ParallelEnv
PettingZoo's parallel API (dicts keyed by agent name), VectorEnv
Gymnasium's vector environments (one process and one server per
environment).  None of them needs gymnasium or pettingzoo: the spaces are
small classes of our own with the same attributes; space.to_gymnasium()
makes the gymnasium space when gymnasium is installed.

The spaces are in vesk.spaces, VectorEnv in vesk.vector and RcssServer
in vesk.servers; this module has all their names too.
"""

import math
import warnings

from . import _core
from ._support import _Closing, _need_numpy, np
from .servers import RcssServer, _Team, _team_server_params
from .spaces import Box, Dict, Discrete, Space
from .vector import VectorEnv

__all__ = ["Box", "Discrete", "Dict", "Env", "ParallelEnv", "VectorEnv", "RcssServer",
           "OBSERVATION_LAYOUT", "DISCRETE_ACTIONS", "LOW_LEVEL_ACTIONS", "default_reward"]

_LAYOUT = _core._ENV_LAYOUT
_KIND = {name: i for i, name in enumerate(_LAYOUT["actions"])}

#: the discrete action set: index -> what the player does
DISCRETE_ACTIONS = ("noop", "dash_forward", "turn_left", "turn_right", "kick_to_goal", "dash_to_ball")
#: the low-level kinds, with their arguments
LOW_LEVEL_ACTIONS = ("noop", "dash", "turn", "kick", "tackle", "catch")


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
    opponents: None, or "zuno_team": the sample team plays the side that
      has no agent, with opponent_players players, the first its goalie,
      on the server of standin= or rcssserver=.  A server the environment
      starts gets what the team needs: the full state of its side (and,
      on the stand-in, that side's size, opponent_players, and the teams'
      names, so that each joins its side); a server given needs them
      already.  The team's warnings and errors, and its end, come as
      RuntimeWarnings (at reset() and close()).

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
    Any other option of a run (vesk.run's: setup_rounds, trajectories, svg
    ...) is taken as a keyword too, checked as vesk.run checks it; progress,
    wait_players, wait_seconds and team_name (team_left) follow the
    environment.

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
                 results=None, game_log=None, quiet=True, server_wait_seconds=5.0, reset_seconds=30.0,
                 **options):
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
        servers = sum(x is not None and x is not False for x in (standin, rcssserver)) + (host is not None or port is not None)
        if servers > 1:
            raise ValueError("give one server: standin, rcssserver, or host and port")
        self._actions_kind = actions
        self._observation_kind = observation
        self._episodes = episodes
        self._seed = seed
        self._seeded = seed is not None
        self._owned = []
        self._team = None
        self._team_ended = False
        self._core = None
        self._closed = False
        self._needs_reset = True
        self._started = False

        timeout = 1.25 if think_timeout is None else think_timeout
        # the trainer's, the episodes' and the environment's own options, checked
        # before any server starts (the server's address comes later)
        checked = dict(options, team_left=team_left, team_right=team_right, agents=wanted, episodes=episodes,
                       cycle_limit=cycle_limit, seed=seed, think_timeout=timeout, frame=frame, results=results,
                       game_log=None if rcssserver else game_log, quiet=quiet,
                       server_wait_seconds=server_wait_seconds, reset_seconds=reset_seconds)
        for name, given in (("host", host), ("port", port), ("player_port", player_port)):
            if given is not None:
                checked[name] = given
        _core._check_env_options(checked)
        sides = {s for s, _ in wanted}
        if opponents == "zuno_team" and len(sides) == 2:
            raise ValueError("opponents='zuno_team' needs every agent on one side")
        if opponents == "zuno_team" and not any(x is not None and x is not False for x in (standin, rcssserver)):
            raise ValueError("opponents='zuno_team' plays on the server of standin=... or rcssserver=...")
        team_side = None
        if opponents == "zuno_team":
            team_side = "r" if "l" in sides else "l"
            team_name = team_right if team_side == "r" else team_left

        on_standin = False
        if standin is not None and standin is not False:
            if isinstance(standin, _core.StandIn):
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
                if team_side is not None:
                    # the team's side as large as the team, with its full state; each team joins its side by name
                    args += ["--%s-size" % ("left" if team_side == "l" else "right"), str(opponent_players),
                             "--left-team", team_left, "--right-team", team_right]
                    for param in _team_server_params(team_side):
                        args += ["--server-param", param]
                if standin is True:
                    server = _core.StandIn(*(args + _STANDIN_DEFAULTS))
                elif isinstance(standin, dict):
                    opts = dict(standin)
                    opts.setdefault("players", "still")
                    server = _core.StandIn(*args, **opts)
                elif isinstance(standin, (list, tuple)):
                    server = _core.StandIn(*(args + _STANDIN_DEFAULTS + [str(a) for a in standin]))
                else:
                    raise TypeError("standin must be True, a list of options, a dict or a vesk.StandIn, not %s"
                                    % type(standin).__name__)
                self._owned.append(server)
            if not server.player_port:
                raise ValueError("standin: the stand-in needs a player port (player_port=0) and sync=True")
            host, tport, pport = server.host, server.port, server.player_port
            on_standin = True
        elif rcssserver is not None and rcssserver is not False:
            if isinstance(rcssserver, RcssServer):
                server = rcssserver
            else:
                params = ["server::" + p for p in _team_server_params(team_side)] if team_side else []
                server = RcssServer(params=params, path=None if rcssserver is True else str(rcssserver),
                                    game_log=game_log)
                self._owned.append(server)
            host, tport, pport = server.host, server.trainer_port, server.port
        else:
            host = host or "localhost"
            tport = 6001 if port is None else port
            pport = 6000 if player_port is None else player_port

        try:
            if team_side is not None and (team_side == "l" or on_standin):
                # on rcssserver the first team to come plays left; on the
                # stand-in each joins its side by name: the whole team first
                self._team = _Team(host, pport, team_name, opponent_players, True)
                try:
                    self._team.wait_first(every=on_standin)
                except RuntimeError:
                    # the error carries the team's last lines
                    self._team.new_lines()
                    self._team_ended = True
                    raise
            options = dict(checked, host=host, port=tport, player_port=pport, think_timeout=timeout)
            if team_side is not None:
                # the first episode waits for the whole sample team
                options["wait_ours" if team_side == "l" else "wait_theirs"] = opponent_players
            self._core = _core._EnvCore(drill, options)
            self._core.open()
            if team_side is not None and self._team is None:
                self._team = _Team(host, pport, team_name, opponent_players, True)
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
        try:
            res = self._core.reset(self._obs, self._view)
        finally:
            self._heard_from_team()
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
            self._heard_from_team()
            self._team.stop()
        for s in self._owned:
            s.stop()
        self._owned = []

    def _heard_from_team(self):
        """The sample team's warnings and errors, and its end, as RuntimeWarnings."""
        if self._team is None:
            return
        for line in self._team.new_lines():
            if "***WARNING***" in line or "***ERROR***" in line:
                warnings.warn(line, RuntimeWarning, stacklevel=3)
        status = None if self._team.proc.running else self._team.proc.status
        if status is not None and not self._team_ended:
            self._team_ended = True
            last = self._team.output().strip().splitlines()[-5:]
            warnings.warn("the opponents (zuno_team) ended with status %d; their last lines:\n  %s"
                          % (status, "\n  ".join(last)), RuntimeWarning, stacklevel=3)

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
