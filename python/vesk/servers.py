"""The servers the environments start: the real simulator server
(RcssServer) and the sample team (zuno_team) on it, on free ports of
127.0.0.1."""

import os
import random
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from . import _core

__all__ = ["RcssServer"]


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


def _kill_group(proc):
    """SIGKILL to the process group of proc (started in a session of its own), then waits for it."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except OSError:
        pass
    proc.wait()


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
            _kill_group(self.proc)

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
    """The sample team zuno_team on a server of our own, in a process group of its own."""

    def __init__(self, host, port, team, players, goalie, seed=1):
        path = _zuno_team_path()
        self._out = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([path, "--host", host, "--port", str(port), "--team", team,
                                      "--players", str(players), "--goalie", "on" if goalie else "off",
                                      "--seed", str(seed)],
                                     stdin=subprocess.DEVNULL, stdout=self._out,
                                     stderr=subprocess.STDOUT, start_new_session=True,
                                     preexec_fn=_die_with_parent)

    def wait_first(self, timeout=10.0, every=False):
        """Waits until the team's first player (every: all of them) is on the field (it says so)."""
        said = re.compile(rb": \d+ players? on the " if every else rb" player 1 is ")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if said.search(self.output().encode()):
                return
            if self.proc.poll() is not None:
                break
            time.sleep(0.02)
        raise RuntimeError("zuno_team did not register: " + self.output()[-500:])

    def output(self):
        """What the team wrote so far (standard output and error)."""
        self._out.seek(0)
        return self._out.read().decode("utf-8", "replace")

    def new_lines(self):
        """The whole lines the team wrote since the last call."""
        seen = getattr(self, "_seen", 0)
        self._out.seek(seen)
        data = self._out.read()
        end = data.rfind(b"\n") + 1
        self._seen = seen + end
        return data[:end].decode("utf-8", "replace").splitlines()

    def stop(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                _kill_group(self.proc)
