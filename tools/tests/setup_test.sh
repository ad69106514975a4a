#!/usr/bin/env bash
# Runs tools/setup with stand-in dpkg-query, apt-get, sudo and id on PATH, so that every package is
# reported missing, and checks what it asked apt to do: as root (apt directly) and as a user (through sudo).
set -euo pipefail
setup="$(cd "$(dirname "$0")/.." && pwd)/setup"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

stub() {  # stub <name> <body>
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}

run_as() {  # run_as <uid> [with-sudo] [setup arguments]: runs setup, leaves the calls in $work/calls
  rm -rf "$work/bin" "$work/calls" "$work/fs-calls" "$work/services"
  mkdir -p "$work/bin"
  stub dpkg-query 'echo "$@" >>"'"$work"'/dpkg-calls"; exit 1'
  stub apt-get 'echo "apt-get $* [uid=$FAKE_UID DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}]" >>"'"$work"'/calls"'
  stub id '[ "${1:-}" = -u ] && { echo "$FAKE_UID"; exit 0; }; exec /usr/bin/id "$@"'
  stub debconf-set-selections 'echo "debconf $(cat) [uid=$FAKE_UID]" >>"'"$work"'/calls"'
  # The service-start policy setup puts in place while apt runs: recorded, never written to the machine.
  stub tee 'cat >/dev/null; echo "tee $* [uid=$FAKE_UID]" >>"'"$work"'/fs-calls"'
  stub chmod 'echo "chmod $* [uid=$FAKE_UID]" >>"'"$work"'/fs-calls"'
  stub rm 'echo "rm $* [uid=$FAKE_UID]" >>"'"$work"'/fs-calls"'
  stub systemctl 'echo "systemctl $* [uid=$FAKE_UID]" >>"'"$work"'/services"'
  local uid=$1; shift
  if [ "${1:-}" = with-sudo ]; then
    shift
    # A sudo that runs the command as root, as the real one does after asking.
    stub sudo 'echo "sudo $*" >>"'"$work"'/calls"; [ "$1" = -E ] && shift; FAKE_UID=0 exec "$@"'
  fi
  # PATH holds only the stand-ins and the few tools setup itself uses, so no real sudo or apt is found.
  local tool
  for tool in bash grep cat; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
  FAKE_UID="$uid" PATH="$work/bin" bash "$setup" "$@" >"$work/out" 2>&1 || { cat "$work/out" >&2; return 1; }
}

# The calls to apt and debconf, without those of the service-start policy and the disabled services.
apt_calls() { grep -vE '^sudo -E (tee|chmod|rm|systemctl) ' "$work/calls" || true; }
# Where the machine has no policy of its own, setup puts one in place for apt (as root) and removes it after.
check_policy() {  # check_policy <label>
  [ -e /usr/sbin/policy-rc.d ] && return 0
  grep -q "^tee /usr/sbin/policy-rc.d \[uid=0\]" "$work/fs-calls" || fail "$1: no service-start policy"
  grep -q "^rm -f /usr/sbin/policy-rc.d \[uid=0\]" "$work/fs-calls" || fail "$1: the policy was not removed"
}

# As root: apt-get runs directly, update first, then every package.
run_as 0 --tests || fail "setup as root failed"
check_policy "as root"
mapfile -t calls < <(apt_calls)
[ "${#calls[@]}" -eq 3 ] || fail "as root: expected 3 calls, got: ${calls[*]}"
# postfix is preseeded so that its install asks nothing and configures no mail server.
[[ "${calls[0]}" == "debconf postfix postfix/main_mailer_type select No configuration [uid=0]" ]] \
  || fail "as root: ${calls[0]}"
[[ "${calls[1]}" == "apt-get -o DPkg::Lock::Timeout=600 update -q [uid=0 DEBIAN_FRONTEND=noninteractive]" ]] || fail "as root: ${calls[1]}"
[[ "${calls[2]}" == "apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends g++ "*"[uid=0 DEBIAN_FRONTEND=noninteractive]" ]] \
  || fail "as root: ${calls[2]}"
[[ "${calls[2]}" == *" qt6-base-dev "* ]] || fail "as root: qt6-base-dev not installed: ${calls[2]}"
[[ "${calls[2]}" == *" libgtest-dev "* ]] || fail "as root: the tests' packages not installed: ${calls[2]}"
# The test servers just installed are left disabled; the program's print server is not touched.
grep -qx "systemctl disable --quiet postfix.service \[uid=0\]" "$work/services" || fail "as root: postfix left enabled"
grep -qx "systemctl disable --quiet hylafax.service faxq.service hfaxd.service \[uid=0\]" "$work/services" \
  || fail "as root: HylaFAX left enabled: $(cat "$work/services")"
! grep -q cups "$work/services" || fail "as root: the print server was disabled: $(cat "$work/services")"

# The run command's set-up: what the program needs, none of the test servers or test libraries.
run_as 0 || fail "setup for the program failed"
mapfile -t calls < <(apt_calls)
[ "${#calls[@]}" -eq 2 ] || fail "program only: expected 2 calls, got: ${calls[*]}"
[[ "${calls[1]}" == *" qt6-base-dev "* && "${calls[1]}" == *" libreoffice-writer "* && "${calls[1]}" == *" cups-daemon "* ]] \
  || fail "program only: ${calls[1]}"
for p in postfix hylafax-server libgtest-dev glabels python3-aiosmtpd xvfb; do
  [[ "${calls[1]}" != *" $p "* && "${calls[1]}" != *" $p ["* ]] || fail "program only: $p installed: ${calls[1]}"
done
[ ! -e "$work/services" ] || fail "program only: services touched: $(cat "$work/services")"
if run_as 0 --bogus 2>/dev/null; then fail "an unknown argument was accepted"; fi

# As a user with sudo: both apt calls go through sudo -E and run as root with the environment kept.
run_as 1000 with-sudo --tests || fail "setup as a user failed"
check_policy "as user"
mapfile -t calls < <(apt_calls)
[ "${#calls[@]}" -eq 6 ] || fail "as user: expected 6 calls, got: ${calls[*]}"
[[ "${calls[0]}" == "sudo -E debconf-set-selections" ]] || fail "as user: ${calls[0]}"
[[ "${calls[1]}" == "debconf postfix postfix/main_mailer_type select No configuration [uid=0]" ]] \
  || fail "as user: ${calls[1]}"
[[ "${calls[2]}" == "sudo -E apt-get -o DPkg::Lock::Timeout=600 update -q" ]] || fail "as user: ${calls[2]}"
[[ "${calls[3]}" == "apt-get -o DPkg::Lock::Timeout=600 update -q [uid=0 DEBIAN_FRONTEND=noninteractive]" ]] || fail "as user: ${calls[3]}"
[[ "${calls[4]}" == "sudo -E apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "* ]] || fail "as user: ${calls[4]}"
[[ "${calls[5]}" == *"[uid=0 DEBIAN_FRONTEND=noninteractive]" ]] || fail "as user: ${calls[5]}"
grep -q "^systemctl disable --quiet hylafax.service .*\[uid=0\]" "$work/services" || fail "as user: HylaFAX left enabled"

# Another package manager holds the lock (a machine just started runs its daily update): setup waits for it,
# says so, and goes on once the lock is free; past the limit it fails with apt's own message and code.
lock_case() {  # lock_case <times the lock is held> <limit in seconds>
  rm -rf "$work/bin" "$work/calls" "$work/held"; mkdir -p "$work/bin"
  stub dpkg-query 'exit 1'
  stub debconf-set-selections 'cat >/dev/null'
  stub id '[ "${1:-}" = -u ] && { echo 0; exit 0; }; exec /usr/bin/id "$@"'
  stub apt-get 'echo "apt-get $*" >>"'"$work"'/calls"
n=$(cat "'"$work"'/held" 2>/dev/null || echo 0)
if [ "$n" -lt '"$1"' ]; then
  echo $((n + 1)) >"'"$work"'/held"
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  exit 100
fi'
  # Where the machine has no service-start policy, setup's own is recorded, never written.
  stub tee 'cat >/dev/null'
  stub chmod ':'
  stub rm ':'
  for tool in bash grep cat sleep; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
  SETUP_LOCK_WAIT="$2" SETUP_LOCK_RETRY=0.1 PATH="$work/bin" bash "$setup" >"$work/out" 2>&1
}
lock_case 3 600 || fail "lock held a while: setup failed: $(cat "$work/out")"
grep -q "another package manager holds apt's lock; waiting for it" "$work/out" || fail "lock: not said: $(cat "$work/out")"
[ "$(grep -c ' update ' "$work/calls")" -eq 4 ] || fail "lock: update not tried again until free: $(cat "$work/calls")"
grep -q ' install ' "$work/calls" || fail "lock: nothing installed after the lock was free"
rc=0; lock_case 1000 0 || rc=$?
[ "$rc" -eq 100 ] || fail "lock held past the limit: setup exit $rc: $(cat "$work/out")"
grep -q "Could not get lock" "$work/out" || fail "lock past the limit: apt's message lost: $(cat "$work/out")"
! grep -q ' install ' "$work/calls" || fail "lock past the limit: install went on"

# As a user without sudo: a clear message, nothing installed.
rm -f "$work/calls"
if run_as 1000 --tests 2>/dev/null; then fail "as user without sudo: setup succeeded"; fi
grep -q "run as root or install sudo" "$work/out" || fail "as user without sudo: $(cat "$work/out")"
[ ! -e "$work/calls" ] || fail "as user without sudo: apt was called"

# Nothing missing: apt is never called.
rm -rf "$work/bin" "$work/calls"; mkdir -p "$work/bin"
stub dpkg-query 'echo "install ok installed"'
stub apt-get 'echo "apt-get $*" >>"'"$work"'/calls"'
for tool in bash grep; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
PATH="$work/bin" bash "$setup" --tests || fail "setup with everything installed failed"
[ ! -e "$work/calls" ] || fail "apt was called although nothing is missing"
echo "setup test passed"
