#!/usr/bin/env bash
# A throwaway single-node Slurm cluster kept entirely in one folder: its own
# slurm.conf, munge key and socket, spool, state and log folders and PID
# files; the node is this machine (its hostname), the ports are free ones.
# Nothing under /etc is read or written: clients find the cluster through
# SLURM_CONF=STATE_DIR/slurm.conf.  Needs root (the daemons run as root).
#
#   cluster.sh start STATE_DIR    write the configuration, start munged,
#                                 slurmctld and slurmd, wait for the node
#                                 to be idle (status 1 if it is not)
#   cluster.sh status STATE_DIR   which daemons run; the node's state
#   cluster.sh stop STATE_DIR     cancel the jobs, stop the daemons and wait
#                                 until they are gone
#
# Environment: CLUSTER_START_SECONDS bounds the wait for the node (30).
set -uo pipefail

usage() { sed -n '2,15p' "$0" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
mkdir -p "$2" 2>/dev/null
state=$(cd "$2" 2>/dev/null && pwd) || { echo "cluster: no folder [$2]" >&2; exit 2; }
conf=$state/slurm.conf
socket=$state/munge/munge.socket
export SLURM_CONF=$conf
daemons="slurmd slurmctld munged"

pid_of() { # NAME: the daemon's pid if it runs
    local pid
    pid=$(cat "$state/run/$1.pid" 2>/dev/null) || return 1
    [ -n "$pid" ] && [ -e "/proc/$pid" ] && [ "$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)" != Z ] \
        && { echo "$pid"; return 0; }
    return 1
}

# a port nobody listens on into the variable port, below the ephemeral
# range (so no connection of the machine takes it meanwhile), chosen at
# random so that parallel clusters do not pick the same one
taken=
free_port() {
    for _ in $(seq 1 200); do
        port=$(( 20000 + RANDOM % 12000 ))
        case " $taken " in *" $port "*) continue ;; esac
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            taken="$taken $port"
            return 0
        fi
    done
    echo "cluster: no free port" >&2
    return 1
}

write_conf() {
    local host ctld_port slurmd_port port
    host=$(hostname -s)
    free_port || return 1
    ctld_port=$port
    free_port || return 1
    slurmd_port=$port
    cat >"$conf" <<EOF
# throwaway single-node cluster (tests/slurm/cluster.sh)
ClusterName=vesktest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$state/ctld
SlurmdSpoolDir=$state/spool/%n
SlurmctldPidFile=$state/run/slurmctld.pid
SlurmdPidFile=$state/run/slurmd.pid
SlurmctldLogFile=$state/log/slurmctld.log
SlurmdLogFile=$state/log/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
JobContainerType=job_container/none
MpiDefault=none
SwitchType=switch/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
SlurmdTimeout=60
InactiveLimit=0
KillWait=5
MinJobAge=600
NodeName=$host NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
}

start() {
    local missing=
    for p in munged mungekey slurmctld slurmd sinfo; do
        command -v "$p" >/dev/null || missing="$missing $p"
    done
    [ -z "$missing" ] || { echo "cluster: not installed:$missing" >&2; return 1; }
    [ "$(id -u)" -eq 0 ] || { echo "cluster: needs root" >&2; return 1; }
    for d in $daemons; do
        if pid_of "$d" >/dev/null; then echo "cluster: $d already runs in $state" >&2; return 1; fi
    done
    rm -rf "$state/munge" "$state/ctld" "$state/spool" "$state/run" "$state/log"
    mkdir -p "$state/munge" "$state/ctld" "$state/spool" "$state/run" "$state/log"
    chmod 700 "$state/munge"
    write_conf || return 1

    mungekey --create --keyfile="$state/munge/munge.key" 2>"$state/log/mungekey.log" \
        || { echo "cluster: mungekey failed: $(cat "$state/log/mungekey.log")" >&2; return 1; }
    # --force: root, and a state folder under /tmp (world-writable with the
    # sticky bit), are refused without it
    # each daemon carries the folder in its environment, so that what it
    # leaves behind can be found
    export VESK_SLURM_CLUSTER=$state
    munged --force --key-file="$state/munge/munge.key" --socket="$socket" \
        --pid-file="$state/run/munged.pid" --seed-file="$state/munge/munged.seed" \
        --log-file="$state/log/munged.log" </dev/null >/dev/null 2>>"$state/log/munged.log" \
        || { echo "cluster: munged did not start: $(tail -n 1 "$state/log/munged.log")" >&2; return 1; }
    slurmctld -c </dev/null >/dev/null 2>>"$state/log/slurmctld.log" \
        || { echo "cluster: slurmctld did not start: $(tail -n 1 "$state/log/slurmctld.log")" >&2; return 1; }
    slurmd -c </dev/null >/dev/null 2>>"$state/log/slurmd.log" \
        || { echo "cluster: slurmd did not start: $(tail -n 1 "$state/log/slurmd.log")" >&2; return 1; }
    unset VESK_SLURM_CLUSTER

    local bound=${CLUSTER_START_SECONDS:-30} node_state=
    for _ in $(seq 1 $(( bound * 4 ))); do
        node_state=$(sinfo -h -N -o '%T' 2>/dev/null | head -n 1)
        [ "$node_state" = idle ] && { echo "cluster: up in $state"; return 0; }
        for d in $daemons; do
            pid_of "$d" >/dev/null || { echo "cluster: $d died: $(tail -n 1 "$state/log/$d.log")" >&2; return 1; }
        done
        sleep 0.25
    done
    echo "cluster: the node is not idle after $bound s (${node_state:-no answer}): $(tail -n 1 "$state/log/slurmd.log")" >&2
    return 1
}

status() {
    local d pid all=0
    for d in $daemons; do
        if pid=$(pid_of "$d"); then echo "$d: running (pid $pid)"; else echo "$d: stopped"; all=1; fi
    done
    pid_of slurmctld >/dev/null && sinfo -h -N -o 'node %N: %T' 2>/dev/null
    return $all
}

# stop: first the jobs (their steps end with them), then the daemons, each
# until its process is gone, not only signalled
stop() {
    local d pid
    if pid_of slurmctld >/dev/null && command -v scancel >/dev/null; then
        scancel --quiet --user=root 2>/dev/null
        for _ in $(seq 1 80); do
            [ -z "$(squeue -h -o %i 2>/dev/null)" ] && break
            sleep 0.25
        done
    fi
    for d in $daemons; do
        pid=$(pid_of "$d") || continue
        kill -TERM "$pid" 2>/dev/null
        for _ in $(seq 1 80); do [ -e "/proc/$pid" ] || break; sleep 0.25; done
        if [ -e "/proc/$pid" ] && [ "$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)" != Z ]; then
            kill -KILL "$pid" 2>/dev/null
        fi
        # an orphan is reaped by init: wait until it is
        for _ in $(seq 1 80); do [ -e "/proc/$pid" ] || break; sleep 0.25; done
        [ -e "/proc/$pid" ] && echo "cluster: $d (pid $pid) still there" >&2
    done
    # what the job steps may have left (slurmstepd runs with slurmd's
    # environment, marked with this cluster's folder)
    local left=
    for env in /proc/[0-9]*/environ; do
        pid=${env#/proc/}; pid=${pid%/environ}
        [ "$pid" = $$ ] && continue
        if grep -qzx "VESK_SLURM_CLUSTER=$state" "$env" 2>/dev/null; then
            kill -KILL "$pid" 2>/dev/null && left="$left $pid"
        fi
    done
    [ -n "$left" ] && echo "cluster: killed what the jobs left:$left" >&2
    rm -f "$state/run"/*.pid "$socket" "$socket.lock"
    echo "cluster: stopped in $state"
    return 0
}

case "$action" in
    start) start ;;
    stop) stop ;;
    status) status ;;
    *) usage ;;
esac
