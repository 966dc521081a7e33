#!/usr/bin/env bash
# Real mail filters deliver a message through the README's recipes, with the bare environment
# a delivery agent gives them (no display, no bus address): the filter finishes at once, the
# mailbox gets its copy, and the session's service (started by the bus, which knows the
# display) shows the notification and takes the message file over.
# Arguments: the mailwick executable, the folder of the built D-Bus service files.
set -euo pipefail
mailwick=$1
services=$2
bindir=$(dirname "$mailwick")

. "$(dirname "$0")/../common/session-bus.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "needs an X display"

scratch=$(mktemp -d); [ -n "${KEEP:-}" ] && echo "scratch $scratch"
busPid=
servicePid() { # the process that owns the service's name on the test's bus, if any
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.mailwick.Mailwick 2>/dev/null \
    | awk '{print $2}'
}
stopService() {
  local pid
  pid=$(servicePid)
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
}
cleanup() {
  stopService
  [ -n "$busPid" ] && kill "$busPid" 2>/dev/null || true
  [ -n "${KEEP:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT

runtime=$scratch/runtime
mkdir -m 0700 "$runtime"
home=$scratch/home
mkdir -p "$home" "$scratch/config" "$scratch/data"
startSessionBus "$scratch/bus.conf" "$runtime" "$services" "$scratch/data" "$scratch/config"

message() { # $1: subject
  cat <<MAIL
From ann@example.org  Sat Dec 12 16:07:28 2026
Return-Path: <ann@example.org>
From: Ann Smith <ann@example.org>
To: Bob Jones <bob@example.org>
Subject: $1
Date: Sat, 12 Dec 2026 16:07:28 +0100
Message-ID: <$RANDOM.$1@example.org>

Shall we have lunch on Friday?
MAIL
}

# The environment of a delivery agent: no DISPLAY, no DBUS_SESSION_BUS_ADDRESS. The runtime
# folder is the user's own, as a login manager sets it up.
agent() {
  env -i HOME="$home" LOGNAME="$(id -un)" USER="$(id -un)" SHELL=/bin/sh \
    PATH="$bindir:/usr/bin:/bin" XDG_RUNTIME_DIR="$runtime" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$@"
}

windowWithTitle() { # waits up to 60 s (a loaded machine, a sanitizer build) for a window of that title
  local i
  for i in $(seq 600); do
    if xdotool search --name "^$1\$" 2>/dev/null | head -1 | grep .; then return 0; fi
    sleep 0.1
  done
  return 1
}

closeAll() { # the service stays; the next request reaches it or starts a new one
  local w
  for w in $(xdotool search --name '^E-Mailwick$' 2>/dev/null); do
    xdotool windowfocus --sync "$w" key alt+x 2>/dev/null || true
  done
  for _ in $(seq 100); do xdotool search --name '^E-Mailwick$' >/dev/null 2>&1 || break; sleep 0.1; done
}

keptFiles() { { ls "$scratch/data/messages" 2>/dev/null || true; } | wc -l; }
noStrays() { # the filter's copy is deleted once the take-over is whole
  local i
  for i in $(seq 200); do [ "$(strayFiles)" = 0 ] && return 0; sleep 0.1; done
  return 1
}
keptBecomes() { # waits up to 20 s for the messages folder to hold $1 files
  local i
  for i in $(seq 200); do [ "$(keptFiles)" = "$1" ] && return 0; sleep 0.1; done
  return 1
}
strayFiles() { { find "$scratch/spool" -name "mailwick-*" 2>/dev/null || true; } | wc -l; }

# --- procmail -------------------------------------------------------------------------------
mkdir -p "$home/Mail" "$scratch/spool"
# The user's mailbox holds earlier mail. (Into a new or empty mailbox procmail pauses a second
# of its own, whatever the recipe.)
message "Earlier mail" >"$home/Mail/inbox"
touch -d "1 hour ago" "$home/Mail/inbox"
# procmail takes the home folder from the password database and clears the environment: the
# test's folders are named here. XDG_RUNTIME_DIR stands for /run/user/<uid>, where a real
# session's bus lives and where mailwick looks when it is not told.
cat >"$home/.procmailrc" <<RC
PATH=$bindir:/usr/bin:/bin
XDG_RUNTIME_DIR=$runtime
MAILDIR=$home/Mail
DEFAULT=$home/Mail/inbox
TMPDIR=$scratch/spool
RC
cat >>"$home/.procmailrc" <<'RC'

# Tell Mailwick about each incoming message; delivery goes on at once.
:0 c
| trap "" HUP; f=$(mktemp "${TMPDIR:-/tmp}/mailwick-XXXXXX") && cat >"$f" && { setsid mailwick "/m=$f" </dev/null >/dev/null 2>&1 & }
RC
before=$(keptFiles)
start=$(date +%s%N)
message "Lunch by procmail" | agent procmail -m "$home/.procmailrc" || fail "procmail failed"
took=$(( ($(date +%s%N) - start) / 1000000 ))
echo "procmail finished in $took ms"
[ "$took" -lt 1000 ] || fail "procmail waited for the notification ($took ms)"
grep -q "^Subject: Lunch by procmail" "$home/Mail/inbox" || fail "the mailbox did not get its copy"
windowWithTitle "E-Mailwick" >/dev/null || fail "no notification appeared after procmail"
echo "notification shown $(( ($(date +%s%N) - start) / 1000000 )) ms after delivery began"
keptBecomes $((before + 1)) || fail "the message file was not taken over into the messages folder"
noStrays || fail "the filter's copy stayed behind"
closeAll

# --- maildrop -------------------------------------------------------------------------------
mkdir -p "$home/Maildir/new" "$home/Maildir/cur" "$home/Maildir/tmp"
cat >"$home/.mailfilter" <<RC
PATH="$bindir:/usr/bin:/bin"
TMPDIR="$scratch/spool"
MAILDIR="$home/Maildir/"
RC
cat >>"$home/.mailfilter" <<'RC'

# Tell Mailwick about each incoming message; delivery goes on at once.
cc '| trap "" HUP; f=$(mktemp "${TMPDIR:-/tmp}/mailwick-XXXXXX") && cat >"$f" && { setsid mailwick "/m=$f" </dev/null >/dev/null 2>&1 & }'
to "$MAILDIR"
RC
chmod 600 "$home/.mailfilter"
before=$(keptFiles)
message "Lunch by maildrop" | agent maildrop "$home/.mailfilter" || fail "maildrop failed"
grep -rq "^Subject: Lunch by maildrop" "$home/Maildir/new" || fail "the maildir did not get its copy"
windowWithTitle "E-Mailwick" >/dev/null || fail "no notification appeared after maildrop"
keptBecomes $((before + 1)) || fail "the maildrop message was not taken over"
noStrays || fail "the filter's copy stayed behind"
closeAll

# --- neither display nor bus: a clear error, the message kept for the report ---------------
# Left in the filter's temporary folder, the system might clean it away unseen.
printf 'Subject: nowhere\n\nx\n' >"$scratch/spool/lost.eml"
before=$(keptFiles)
set +e
errors=$(env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$scratch/nothing" \
  MAILWICK_HOME="$scratch/data" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
  "$mailwick" "/m=$scratch/spool/lost.eml" 2>&1 >/dev/null)
status=$?
set -e
[ "$status" -ne 0 ] || fail "no display and no bus ended with status 0"
grep -q "no session bus" <<<"$errors" || fail "unclear message: $errors"
[ ! -e "$scratch/spool/lost.eml" ] || fail "the message stayed in the filter's folder"
[ "$(keptFiles)" = $((before + 1)) ] || fail "the message was not kept for the report"
kept=$(grep -l "^Subject: nowhere" "$scratch/data/messages/"* 2>/dev/null) || fail "no kept copy of the message"
grep -qF "kept for the report as $kept" <<<"$errors" || fail "the message does not name the kept file: $errors"

# A request without a message file is kept as a message of its own: its sender and subject
# are not lost.
before=$(keptFiles)
set +e
errors=$(env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$scratch/nothing" \
  MAILWICK_HOME="$scratch/data" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
  "$mailwick" "/f=Ann <ann@example.org>" "/s=Fields only" 2>&1 >/dev/null)
status=$?
set -e
[ "$status" -eq 2 ] || fail "a request without a file, with no display and no bus, ended with $status"
[ "$(keptFiles)" = $((before + 1)) ] || fail "the request without a file was not kept: $errors"
kept=$(grep -l "^Subject: Fields only" "$scratch/data/messages/"* 2>/dev/null) || fail "no kept message for the fields"
grep -q "^From: Ann <ann@example.org>" "$kept" || fail "the kept message lost its sender"
grep -qF "kept for the report as $kept" <<<"$errors" || fail "the message does not name the kept file: $errors"

# A session bus address that no longer answers (left behind in a terminal multiplexer or
# cron): the message is kept too, and the status tells the bus failed.
printf 'Subject: stale bus\n\nx\n' >"$scratch/spool/stale.eml"
before=$(keptFiles)
set +e
errors=$(env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$scratch/nothing" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/nothing/gone-bus" \
  MAILWICK_HOME="$scratch/data" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
  "$mailwick" "/m=$scratch/spool/stale.eml" 2>&1 >/dev/null)
status=$?
set -e
[ "$status" -eq 3 ] || fail "a stale bus address ended with $status: $errors"
[ ! -e "$scratch/spool/stale.eml" ] || fail "with a stale bus the message stayed in the filter's folder"
[ "$(keptFiles)" = $((before + 1)) ] || fail "with a stale bus the message was not kept"
kept=$(grep -l "^Subject: stale bus" "$scratch/data/messages/"* 2>/dev/null) || fail "no kept copy with a stale bus"
grep -qF "kept for the report as $kept" <<<"$errors" || fail "the message does not name the kept file: $errors"

echo "PASS"
