#!/usr/bin/env bash
# A mail filter outside the session (no display) whose session bus hangs: a bus daemon stopped
# with SIGSTOP accepts the connection and never answers, and a service stopped the same way
# takes the call and never confirms it. The filter's mailwick gives up within seconds either
# way; the message is kept for the report when the request never left, and left to the service
# (which takes it over when it goes on) when it was sent: never lost, never there twice.
# Arguments: the mailwick executable, the folder of the built D-Bus service files.
set -euo pipefail
mailwick=$1
services=$2

. "$(dirname "$0")/../common/session-bus.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "needs an X display"

scratch=$(mktemp -d); [ -n "${KEEP:-}" ] && echo "scratch $scratch"
busPid=
servicePid=
cleanup() {
  for pid in $servicePid $busPid; do
    kill -CONT "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
  done
  [ -n "${KEEP:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT

runtime=$scratch/runtime
mkdir -m 0700 "$runtime"
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data/messages" "$scratch/spool"
startSessionBus "$scratch/bus.conf" "$runtime" "$services" "$scratch/data" "$scratch/config"

keptFiles() { { ls "$scratch/data/messages" 2>/dev/null || true; } | wc -l; }
keptBecomes() { # waits up to 30 s for the messages folder to hold $1 files
  local i
  for i in $(seq 300); do [ "$(keptFiles)" = "$1" ] && return 0; sleep 0.1; done
  return 1
}

# The filter's mailwick as a delivery agent runs it: no display. A hang is cut off at 90 s so
# that it fails instead of holding the test; sets status, errors and took (ms).
filter() { # $1: the message file
  local start
  start=$(date +%s%N)
  set +e
  errors=$(env -i HOME="$scratch/home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" \
    DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" MAILWICK_HOME="$scratch/data" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
    timeout -s KILL 90 "$mailwick" "/m=$1" 2>&1 >/dev/null)
  status=$?
  set -e
  took=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "the filter's mailwick ended with $status after $took ms"
}

# --- the bus daemon stopped before the filter connects: nothing was sent, the message is kept
printf 'From: Ann <ann@example.org>\nSubject: stopped bus\n\nx\n' >"$scratch/spool/stopped.eml"
before=$(keptFiles)
kill -STOP "$busPid"
filter "$scratch/spool/stopped.eml"
kill -CONT "$busPid"
[ "$status" -ne 137 ] || fail "the filter waited for the stopped bus until it was killed"
[ "$took" -lt 20000 ] || fail "the filter waited $took ms for the stopped bus"
[ "$status" -eq 3 ] || fail "a stopped bus ended with $status: $errors"
[ ! -e "$scratch/spool/stopped.eml" ] || fail "with a stopped bus the message stayed in the filter's folder"
[ "$(keptFiles)" = $((before + 1)) ] || fail "with a stopped bus the message was not kept: $errors"
kept=$(grep -l "^Subject: stopped bus" "$scratch/data/messages/"* 2>/dev/null) || fail "no kept copy with a stopped bus"
grep -qF "kept for the report as $kept" <<<"$errors" || fail "the message does not name the kept file: $errors"

# --- the service takes the call and never answers: the request was sent, the file is the
# service's; when it goes on it takes the file over, once.
dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.StartServiceByName string:org.mailwick.Mailwick uint32:0 >/dev/null \
  || fail "the service did not start"
servicePid=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.mailwick.Mailwick | awk '{print $2}')
[ -n "$servicePid" ] || fail "no process owns the service's name"
printf 'From: Ann <ann@example.org>\nSubject: unanswered\n\nx\n' >"$scratch/spool/unanswered.eml"
before=$(keptFiles)
kill -STOP "$servicePid"
filter "$scratch/spool/unanswered.eml"
[ "$status" -ne 137 ] || fail "the filter waited for the stopped service until it was killed"
[ "$took" -lt 30000 ] || fail "the filter waited $took ms for the stopped service"
[ "$status" -eq 3 ] || fail "an unanswered request ended with $status: $errors"
[ -e "$scratch/spool/unanswered.eml" ] || fail "the sender took the file the service was sent"
[ "$(keptFiles)" = "$before" ] || fail "the sender kept a copy of a request it had sent: $errors"
grep -qF "left for the service at $scratch/spool/unanswered.eml" <<<"$errors" \
  || fail "the message does not say where the file is: $errors"
kill -CONT "$servicePid"
keptBecomes $((before + 1)) || fail "the service did not take the message over once it went on"
for _ in $(seq 200); do [ -e "$scratch/spool/unanswered.eml" ] || break; sleep 0.1; done
[ ! -e "$scratch/spool/unanswered.eml" ] || fail "the service's take-over left the filter's file"
sleep 2
[ "$(keptFiles)" = $((before + 1)) ] || fail "the message is there twice"
kept=$(grep -l "^Subject: unanswered" "$scratch/data/messages/"* 2>/dev/null) || fail "the service's copy is not the message"

echo "PASS"
