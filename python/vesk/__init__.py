"""Drills for the RoboCup Soccer Simulator 2D server, written in Python and
run by the vesk C++ trainer: a drill is a vesk.Drill subclass, vesk.run()
runs it for a number of episodes against a server (or a stand-in it
starts) and gives every episode's record and a summary.

vesk.env is the learning environment on the drills (Env, ParallelEnv,
VectorEnv).  The compiled part is vesk._core; everything users take from
it has its name here.
"""

from . import _loader

_loader.load()

from ._core import (  # noqa: E402 (the compiled part is loaded, or its failure explained, first)
    BallOutTest,
    BallStoppedTest,
    Breakdown,
    Drill,
    EpisodeCycle,
    EpisodeRecord,
    EpisodeSetup,
    EpisodeView,
    FunctionTest,
    GameMode,
    GameTime,
    GoalieCatchTest,
    GoalTest,
    KickableTest,
    OutcomeTest,
    PLAY_MODES,
    Player,
    PlayerType,
    Run,
    Side,
    StandIn,
    Summary,
    Team,
    Trajectory,
    Vector2D,
    World,
    __version__,
    breakdown,
    player_param,
    player_types,
    read_results,
    read_trajectories,
    results_info,
    run,
    server_param,
    standin_path,
    write_html,
    write_results,
)
from . import env  # noqa: E402
from .env import (  # noqa: E402
    DISCRETE_ACTIONS,
    LOW_LEVEL_ACTIONS,
    OBSERVATION_LAYOUT,
    Box,
    Dict,
    Discrete,
    Env,
    ParallelEnv,
    RcssServer,
    VectorEnv,
    default_reward,
)

__all__ = [
    # drills and their runs
    "Drill", "Run", "run", "EpisodeSetup", "EpisodeCycle", "EpisodeView", "World",
    # outcome tests
    "OutcomeTest", "GoalTest", "BallOutTest", "GoalieCatchTest", "KickableTest", "BallStoppedTest",
    "FunctionTest",
    # values
    "Side", "Team", "PLAY_MODES", "Vector2D", "GameTime", "Player", "GameMode", "PlayerType",
    "EpisodeRecord", "Summary", "Trajectory", "Breakdown",
    # the server's parameters
    "server_param", "player_param", "player_types",
    # files
    "read_results", "results_info", "write_results", "read_trajectories", "write_html", "breakdown",
    # servers
    "StandIn", "standin_path", "RcssServer",
    # the learning environment
    "env", "Env", "ParallelEnv", "VectorEnv", "Box", "Discrete", "Dict", "OBSERVATION_LAYOUT",
    "DISCRETE_ACTIONS", "LOW_LEVEL_ACTIONS", "default_reward",
]
