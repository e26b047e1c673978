"""The servers the environments start: the real simulator server
(RcssServer) and the sample team (zuno_team) on it, on free ports of
127.0.0.1."""

import os
import re
import subprocess
import shutil
import signal
import tempfile
import time

from . import _core

__all__ = ["RcssServer"]


def _find_program(name, env_var, beside_standin=True):
    path = os.environ.get(env_var)
    if path:
        return path
    if beside_standin:
        try:
            p = os.path.join(os.path.dirname(_core.standin_path()), name)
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
    (player port), .trainer_port, .stop(); a context manager.  Its ports are
    held from every other run of this machine while it lives.  It runs in a
    session of its own (a Ctrl-C in the terminal stops the learner, not the
    server) and ends with the thread that started it.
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
        self._ports = None
        last = ""
        for _ in range(5):
            # ports no other run of this machine takes meanwhile
            self._ports = _core._PortLease(3)
            base = self._ports.first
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
            # in a session of its own, stopped with SIGINT (it closes its game log then)
            self.proc = _core._Process(args, directory=self._dir,
                                       environment=["RCSS_CONF_DIR=" + os.path.join(self._dir, "conf"),
                                                    "HOME=" + self._dir],
                                       output=os.path.join(self._dir, "server.out"), stop_signal=int(signal.SIGINT))
            if self._wait_ready(timeout):
                return
            last = self.output()
            self.proc.stop(0.0)
            if "ddress already in use" not in last:
                break
        self.stop()
        raise RuntimeError("rcssserver did not start:\n" + last[-2000:])

    def _wait_ready(self, timeout):
        """Until its own sockets hold its three ports and it answers on its online coach port."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.proc.running:
                return False
            if {self.port, self.trainer_port, self.coach_port} <= set(self.proc.udp_ports()) \
                    and _core._udp_port_answers(self.coach_port, 100):
                return True
            time.sleep(0.02)
        return False

    def output(self):
        try:
            with open(os.path.join(self._dir, "server.out"), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def stop(self, timeout=10.0):
        """Stops the server (SIGINT, so that it closes its game log; SIGKILL after
        timeout seconds), copies the game log to game_log, and removes the scratch folder."""
        if self.proc is not None:
            self.proc.stop(timeout)
        if self._ports is not None:
            self._ports.release()
        if self.game_log and os.path.isdir(self._dir):
            src = os.path.join(self._dir, "logs", "game.rcg")
            if os.path.exists(src):
                shutil.copyfile(src, self.game_log)
        shutil.rmtree(self._dir, ignore_errors=True)

    @property
    def running(self):
        return self.proc is not None and self.proc.running

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def __del__(self):
        try:
            self.stop()
        except Exception:
            pass


def _zuno_team_path():
    path = _find_program("zuno_team", "VESK_ZUNO_TEAM")
    if not path:
        raise FileNotFoundError("no zuno_team: set VESK_ZUNO_TEAM or put it beside the stand-in")
    return path


def _team_server_params(side):
    """The server parameters zuno_team needs on side 'l' or 'r' (its full
    state), as the program lists them: NAME=VALUE each."""
    path = _zuno_team_path()
    try:
        done = subprocess.run([path, "--server_params", side], stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise RuntimeError("%s --server_params %s: %s" % (path, side, e)) from None
    if done.returncode != 0:
        raise RuntimeError("%s --server_params %s ended with status %d: %s"
                           % (path, side, done.returncode, (done.stderr or done.stdout).strip()[-500:]))
    return done.stdout.split()


class _Team:
    """The sample team zuno_team on a server of our own, in a session of its own."""

    def __init__(self, host, port, team, players, goalie, seed=1):
        path = _zuno_team_path()
        fd, self._log = tempfile.mkstemp(prefix="vesk-zuno_team-", suffix=".log")
        os.close(fd)
        self.proc = _core._Process([path, "--host", host, "--port", str(port), "--team", team,
                                    "--players", str(players), "--goalie", "on" if goalie else "off",
                                    "--seed", str(seed)], output=self._log)

    def wait_first(self, timeout=10.0, every=False):
        """Waits until the team's first player (every: all of them) is on the field (it says so)."""
        said = re.compile(rb": \d+ players? on the " if every else rb" player 1 is ")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if said.search(self.output().encode()):
                return
            if not self.proc.running:
                break
            time.sleep(0.02)
        raise RuntimeError("zuno_team did not register: " + self.output()[-500:])

    def output(self):
        """What the team wrote so far (standard output and error)."""
        with open(self._log, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def new_lines(self):
        """The whole lines the team wrote since the last call."""
        seen = getattr(self, "_seen", 0)
        with open(self._log, "rb") as f:
            f.seek(seen)
            data = f.read()
        end = data.rfind(b"\n") + 1
        self._seen = seen + end
        return data[:end].decode("utf-8", "replace").splitlines()

    def stop(self):
        self.proc.stop(5.0)
        try:
            os.unlink(self._log)
        except OSError:
            pass
