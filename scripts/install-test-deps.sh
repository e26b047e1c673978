#!/usr/bin/env bash
# Installs what some tests need beyond scripts/install-deps.sh:
# - Debian's Slurm daemons and client and munge, for the test that runs
#   the README's Slurm recipe on a throwaway single-node cluster
#   (tests/slurm).  On a user's machine these packages would start
#   services; here no daemon is started by the install (a policy-rc.d that
#   refuses every start is put in place while it runs).
# - Debian's chromium, for the test that loads the replay page in a
#   headless browser (tests/browser).  It starts no service.
# Meant for CI and test machines, as root.  Safe to run again.  When a
# group of packages cannot be installed it says so in one line and goes
# on (the script exits 0): the tests that need it then skip.
set -uo pipefail
export DEBIAN_FRONTEND=noninteractive

if [ "$(id -u)" -ne 0 ]; then
    echo "install-test-deps: not root, Slurm, munge and chromium not installed (their tests will skip)"
    exit 0
fi

# missing PACKAGE...: the packages of the list that are not installed
missing() {
    local p out=
    for p in "$@"; do
        [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null)" = "ii " ] || out="$out $p"
    done
    printf '%s' "$out"
}

updated=
apt_install() {
    # apt_install LOG PACKAGE...: one update per run, then the packages
    local log=$1
    shift
    if [ -z "$updated" ]; then
        apt-get update -qq >"$log" 2>&1 || return $?
        updated=1
    fi
    # shellcheck disable=SC2068  # the package names are words on purpose
    apt-get install -y -qq --no-install-recommends $@ >>"$log" 2>&1
}

install_slurm() {
    local packages="slurmctld slurmd slurm-client munge" need
    need=$(missing $packages)
    if [ -z "$need" ]; then
        echo "install-test-deps: $packages already installed"
        return 0
    fi

    # No service may start from the packages' scripts: policy-rc.d exiting 101
    # tells invoke-rc.d to start nothing.  Ours only while we install, and only
    # if the machine has none of its own.
    local policy=/usr/sbin/policy-rc.d own_policy=
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod 755 "$policy" && own_policy=1
    fi
    # the pid files of the Debian services, to stop one that starts anyway
    local pid_files="/run/munge/munged.pid /run/slurmctld.pid /run/slurmd.pid /run/slurm/slurmctld.pid /run/slurm/slurmd.pid"
    local -A before
    local f pid
    for f in $pid_files; do [ -e "$f" ] && before[$f]=1; done

    local status=0
    apt_install /tmp/install-test-deps.log $need || status=$?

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
        echo "install-test-deps: could not install$need (status $status, see /tmp/install-test-deps.log); the Slurm test will skip"
        return 0
    fi
    echo "install-test-deps: $packages installed"
}

install_chromium() {
    local need
    need=$(missing chromium)
    if [ -z "$need" ]; then
        echo "install-test-deps: chromium already installed"
        return 0
    fi
    local status=0
    apt_install /tmp/install-test-deps-chromium.log chromium || status=$?
    if [ "$status" -ne 0 ]; then
        echo "install-test-deps: could not install chromium (status $status, see /tmp/install-test-deps-chromium.log); the browser test will skip"
        return 0
    fi
    echo "install-test-deps: chromium installed"
}

install_slurm
install_chromium
exit 0
