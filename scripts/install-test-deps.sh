#!/usr/bin/env bash
# Installs what some tests need beyond scripts/install-deps.sh: Debian's
# Slurm daemons and client and munge, for the test that runs the README's
# Slurm recipe on a throwaway single-node cluster (tests/slurm).  Meant for
# CI and test machines, as root: on a user's machine these packages would
# start services.  Here no daemon is started by the install (a policy-rc.d
# that refuses every start is put in place while it runs).  Safe to run
# again.  When the packages cannot be installed it says so in one line and
# exits 0: the test then skips.
set -uo pipefail
export DEBIAN_FRONTEND=noninteractive
packages="slurmctld slurmd slurm-client munge"

if [ "$(id -u)" -ne 0 ]; then
    echo "install-test-deps: not root, Slurm and munge not installed (the Slurm test will skip)"
    exit 0
fi
missing=
for p in $packages; do
    [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null)" = "ii " ] || missing="$missing $p"
done
if [ -z "$missing" ]; then
    echo "install-test-deps: $packages already installed"
    exit 0
fi

# No service may start from the packages' scripts: policy-rc.d exiting 101
# tells invoke-rc.d to start nothing.  Ours only while we install, and only
# if the machine has none of its own.
policy=/usr/sbin/policy-rc.d
own_policy=
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod 755 "$policy" && own_policy=1
fi
# the pid files of the Debian services, to stop one that starts anyway
pid_files="/run/munge/munged.pid /run/slurmctld.pid /run/slurmd.pid /run/slurm/slurmctld.pid /run/slurm/slurmd.pid"
declare -A before
for f in $pid_files; do [ -e "$f" ] && before[$f]=1; done

status=0
# shellcheck disable=SC2086  # the package names are words on purpose
{ apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing; } >/tmp/install-test-deps.log 2>&1 \
    || status=$?

[ -n "$own_policy" ] && rm -f "$policy"
for f in $pid_files; do
    if [ -e "$f" ] && [ -z "${before[$f]:-}" ]; then
        pid=$(cat "$f" 2>/dev/null)
        if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
            echo "install-test-deps: stopped the daemon the install started (pid $pid, $f)"
        fi
    fi
done

if [ "$status" -ne 0 ]; then
    echo "install-test-deps: could not install$missing (status $status, see /tmp/install-test-deps.log); the Slurm test will skip"
    exit 0
fi
echo "install-test-deps: $packages installed"
