"""The servers the package starts go through the library's launcher: a
server holds none of the interpreter's descriptors, a forked copy of the
interpreter leaves the parent's server alone, and a stop leaves no process;
rcssserver gets ports of its own."""

import os
import shutil

import pytest

import vesk


def _alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except OSError:
        return False


def _pipes_of(pid):
    found = set()
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            found.add(os.readlink("/proc/%d/fd/%s" % (pid, fd)))
        except OSError:
            pass
    return found


def test_a_stand_in_holds_none_of_the_interpreters_descriptors_and_a_stop_ends_it():
    r, w = os.pipe()
    os.set_inheritable(r, True)
    os.set_inheritable(w, True)
    try:
        server = vesk.StandIn("--sync")
        pipe = "pipe:[%d]" % os.fstat(r).st_ino
        assert pipe not in _pipes_of(server.pid)
        pid = server.pid
        assert server.stop() == 1  # the stand-in's status after SIGTERM
        assert not _alive(pid)
    finally:
        os.close(r)
        os.close(w)


def test_a_forked_copy_leaves_the_parents_server_alone():
    server = vesk.StandIn("--sync")
    child = os.fork()
    if child == 0:
        # the copy's object stops nothing
        server.stop()
        del server
        os._exit(0)
    os.waitpid(child, 0)
    assert server.running
    server.stop()
    assert not server.running


@pytest.mark.skipif(not (os.environ.get("RCSSSERVER") or shutil.which("rcssserver")),
                    reason="no rcssserver: set RCSSSERVER to the server binary or put rcssserver on the PATH")
def test_real_servers_on_ports_of_their_own_stopped_with_nothing_left():
    a = vesk.RcssServer()
    b = vesk.RcssServer()
    try:
        ports_a = {a.port, a.trainer_port, a.coach_port}
        ports_b = {b.port, b.trainer_port, b.coach_port}
        assert not ports_a & ports_b
        assert a.running and b.running
        pids = [a.proc.pid, b.proc.pid]
    finally:
        a.stop()
        b.stop()
    assert not any(_alive(p) for p in pids)
