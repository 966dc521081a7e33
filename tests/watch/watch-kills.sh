#!/usr/bin/env bash
# The resident service (mailwick -Schedule) killed again and again while mail lands in a watched
# Maildir and mbox, by SIGKILL and by SIGTERM (a logout), and started again: in the end each
# delivered message is kept once and told once (a dialog, or counted by one summary).
# Argument: the mailwick executable.
set -euo pipefail
mailwick=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "SKIP: needs xdotool"; [ -n "${CI:-}" ] && exit 1; exit 77; }
[ -n "${DISPLAY:-}" ] || fail "needs an X display"

scratch=$(mktemp -d); [ -n "${KEEP:-}" ] && echo "scratch $scratch"
service=
stopService() { # $1: the signal
  [ -n "$service" ] || return 0
  kill "-$1" "$service" 2>/dev/null || true
  wait "$service" 2>/dev/null || true
  service=
}
cleanup() { stopService KILL; [ -n "${KEEP:-}" ] || rm -rf "$scratch"; }
trap cleanup EXIT

export MAILWICK_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
export XDG_RUNTIME_DIR=$scratch/runtime QT_LOGGING_RULES="mailwick.watch.info=true"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
maildir=$scratch/Maildir
mbox=$scratch/mbox
mkdir -p "$maildir"/{new,cur,tmp} "$XDG_CONFIG_HOME/Mailwick" "$MAILWICK_HOME"
: >"$mbox"
cat >"$XDG_CONFIG_HOME/Mailwick/Mailwick.conf" <<CONF
[General]
WatchFolders=$maildir, $mbox
TimeOut=600
CONF

log=$scratch/service.log
startService() {
  "$mailwick" -Schedule >>"$log" 2>&1 &
  service=$!
  local i
  for i in $(seq 300); do
    [ "$(ls "$MAILWICK_HOME/watched" 2>/dev/null | grep -c '\.state$')" = 2 ] && return 0
    sleep 0.1
  done
  cat "$log" >&2
  fail "the service did not take up the watched folders"
}
serial=0
text() { printf 'From: Ann <ann@example.org>\nSubject: Wave %s\nMessage-ID: <%s@example.org>\n\nHello.\n' "$1" "$1"; }
wave() { # $1: how many into each folder
  local i name entry
  for i in $(seq "$1"); do
    serial=$((serial + 1)); name=$serial.M$$P1.test
    text "$serial" >"$maildir/tmp/$name"
    mv "$maildir/tmp/$name" "$maildir/new/$name"
    serial=$((serial + 1))
    entry=$(printf 'From ann@example.org  Sat Dec 12 16:07:28 2026\n%s\n\n' "$(text "$serial")")
    printf '%s\n\n' "$entry" >>"$mbox" # one write: a whole message at once
  done
}
kept() { ls "$MAILWICK_HOME/messages" 2>/dev/null | wc -l; }
told() { grep -o 'told [0-9]*' "$log" | awk '{ n += $2 } END { print n + 0 }'; }

startService
waves=${WAVES:-24}
for w in $(seq "$waves"); do
  wave 25
  case $((w % 4)) in
    1) sleep "0.$((RANDOM % 4))"; stopService KILL; startService ;;
    3) sleep "0.$((RANDOM % 4))"; stopService TERM; startService ;;
  esac
done
delivered=$serial
for _ in $(seq 600); do
  [ "$(kept)" -ge "$delivered" ] && [ "$(told)" -ge "$delivered" ] && break
  sleep 0.1
done
sleep 1
stopService TERM
startService # anything left is told at this start
sleep 2
echo "delivered $delivered, kept $(kept), told $(told)"
[ "$(kept)" = "$delivered" ] || fail "kept $(kept) copies of $delivered messages"
[ "$(told)" = "$delivered" ] || fail "told $(told) times for $delivered messages"
echo "PASS"
