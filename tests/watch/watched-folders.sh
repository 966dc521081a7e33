#!/usr/bin/env bash
# The resident service (mailwick -Schedule) watching a Maildir and an mbox that real mail
# filters deliver into: each new message's notification appears once, the mailbox's files stay
# as the filter wrote them, closing a notification deletes only the service's copy, mail that
# came while the service was stopped is told in one summary at its next start (read through
# the accessibility bus, as a screen reader reads it), and nothing is told twice; mail that came
# before neomutt compacted the mbox (in tmux) is told once at the next start, the old mail not.
# Argument: the mailwick executable.
set -euo pipefail
mailwick=$1
here=$(cd "$(dirname "$0")" && pwd)
reader=$here/../common/atspi-read

fail() { echo "FAIL: $*" >&2; exit 1; }
# A missing tool skips here, and fails where every tool is promised (CI).
skip() { echo "SKIP: $*"; [ -n "${CI:-}" ] && exit 1; exit 77; }
for tool in procmail maildrop xdotool tmux; do
  command -v "$tool" >/dev/null || skip "needs $tool"
done
muttProgram=$(command -v neomutt || command -v mutt) || skip "needs neomutt or mutt"
[ -n "${DISPLAY:-}" ] || fail "needs an X display"

scratch=$(mktemp -d); [ -n "${KEEP:-}" ] && echo "scratch $scratch"
service=
stopService() {
  [ -n "$service" ] || return 0
  kill "$service" 2>/dev/null || true
  wait "$service" 2>/dev/null || true
  service=
}
cleanup() {
  stopService
  tmux -S "$scratch/tmux" kill-server 2>/dev/null || true
  [ -n "${KEEP:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT

export MAILWICK_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
export XDG_RUNTIME_DIR=$scratch/runtime QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
mkdir -m 0700 "$XDG_RUNTIME_DIR"
home=$scratch/home
maildir=$home/Maildir
mbox=$home/mbox
mkdir -p "$maildir"/{new,cur,tmp} "$XDG_CONFIG_HOME/Mailwick" "$MAILWICK_HOME"

message() { # $1: subject
  cat <<MAIL
From ann@example.org  Sat Dec 12 16:07:28 2026
From: Ann Smith <ann@example.org>
To: Bob Jones <bob@example.org>
Subject: $1
Date: Sat, 12 Dec 2026 16:07:28 +0100

Shall we have lunch on Friday?
MAIL
}
cat >"$home/.procmailrc" <<RC
DEFAULT=$mbox
RC
cat >"$home/.mailfilter" <<RC
to "$maildir/"
RC
chmod 600 "$home/.mailfilter"
byProcmail() { message "$1" | HOME=$home procmail -m "$home/.procmailrc"; }
byMaildrop() { message "$1" | HOME=$home maildrop "$home/.mailfilter"; }

# Mail that is there when the folders are added is not news.
byProcmail "Old mbox mail"
byMaildrop "Old Maildir mail"
cat >"$XDG_CONFIG_HOME/Mailwick/Mailwick.conf" <<CONF
[General]
WatchFolders=$maildir, $mbox
TimeOut=600
CONF

startService() {
  "$mailwick" -Schedule >>"$scratch/service.log" 2>&1 &
  service=$!
  local i
  for i in $(seq 300); do # the first look has written each folder's state
    [ "$(ls "$MAILWICK_HOME/watched" 2>/dev/null | grep -c '\.state$')" = 2 ] && return 0
    sleep 0.1
  done
  cat "$scratch/service.log" >&2
  fail "the service did not take up the watched folders"
}
windows() { { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; } | wc -l; }
windowsBecome() { # $1 title, $2 count; waits up to 30 s
  local i
  for i in $(seq 300); do [ "$(windows "$1")" = "$2" ] && return 0; sleep 0.1; done
  return 1
}
kept() { { ls "$MAILWICK_HOME/messages" 2>/dev/null || true; } | wc -l; }
keptBecomes() {
  local i
  for i in $(seq 300); do [ "$(kept)" = "$1" ] && return 0; sleep 0.1; done
  return 1
}
fingerprint() { stat -c '%i %s %Y' "$@"; sha256sum "$@"; }

startService
sleep 0.5
[ "$(windows E-Mailwick)" = 0 ] || fail "mail that was there before was announced"

byProcmail "Lunch by procmail"
windowsBecome E-Mailwick 1 || fail "no notification for procmail's delivery into the mbox"
byMaildrop "Lunch by maildrop"
windowsBecome E-Mailwick 2 || fail "no notification for maildrop's delivery into the Maildir"
keptBecomes 2 || fail "the copies were not taken over into the messages folder"
mailbox=$(fingerprint "$mbox" "$maildir"/new/*)
grep -q "Lunch by maildrop" "$maildir"/new/* || fail "maildrop's message is not in new/"

# Closed as a person does, Alt+X in each notification: the copies go, the mailbox stays.
for w in $(xdotool search --name '^E-Mailwick$'); do
  xdotool windowfocus --sync "$w" key alt+x 2>/dev/null || true
done
windowsBecome E-Mailwick 0 || fail "the notifications did not close"
keptBecomes 0 || fail "closing did not delete the service's copies"
[ "$(fingerprint "$mbox" "$maildir"/new/*)" = "$mailbox" ] || fail "the mailbox's files changed"

# Stopped; mail comes meanwhile; started again: one summary for each folder's missed mail.
stopService
byMaildrop "While stopped 1"
byMaildrop "While stopped 2"
byMaildrop "While stopped 3"
byProcmail "While stopped 4"
startService
windowsBecome Mailwick 2 || fail "no summaries of the missed mail at the start"
[ "$(windows E-Mailwick)" = 0 ] || fail "missed mail opened notifications of its own"
keptBecomes 4 || fail "the missed messages were not kept for the report"
if [ -x /usr/libexec/at-spi-bus-launcher ] && /usr/bin/python3 -c "import gi; gi.require_version('Atspi', '2.0')" 2>/dev/null; then
  said=
  for _ in $(seq 50); do
    said=$(/usr/bin/python3 "$reader" tree "$service" 2>/dev/null || true)
    grep -q "new message" <<<"$said" && break
    sleep 0.2
  done
  echo "read from the summaries: $(grep "new message" <<<"$said" | cut -f3 | sort -u | paste -sd ";")"
  grep -qF "3 new messages in $maildir" <<<"$said" || fail "the Maildir's summary does not say 3 messages: $said"
  grep -qF "1 new message in $mbox" <<<"$said" || fail "the mbox's summary does not say 1 message: $said"
fi

# Started once more: nothing is news now.
stopService
startService
sleep 1
[ "$(windows Mailwick)" = 0 ] && [ "$(windows E-Mailwick)" = 0 ] || fail "mail was announced twice"
[ "$(kept)" = 4 ] || fail "the messages kept for the report changed"

# Stopped; mail comes; the user opens the mbox in neomutt, deletes its oldest message and quits:
# neomutt marks the rest read and compacts the file in place. Started again: the mail that came
# is told once, in the start's summary, and the old mail is not.
stopService
byProcmail "Before neomutt compacted"
cat >"$home/.neomuttrc" <<RC
set mbox_type=mbox
set folder="$home"
set spoolfile="$mbox"
set mbox="$home/read"
set sort=unsorted
set quit=yes
set delete=yes
set move=no
set wait_key=no
set header_cache=""
set message_cachedir=""
RC
before=$(grep -c '^From ' "$mbox")
HOME=$home TERM=xterm tmux -S "$scratch/tmux" new-session -d -x 120 -y 40 \
  "$muttProgram -n -F '$home/.neomuttrc' -f '$mbox' -e 'push <first-entry><delete-message><quit>'"
for _ in $(seq 300); do tmux -S "$scratch/tmux" has-session 2>/dev/null || break; sleep 0.1; done
tmux -S "$scratch/tmux" has-session 2>/dev/null && fail "$(basename "$muttProgram") did not quit"
[ "$(grep -c '^From ' "$mbox")" = $((before - 1)) ] || fail "$(basename "$muttProgram") did not compact the mbox"
grep -q '^Status: ' "$mbox" || fail "$(basename "$muttProgram") did not mark the messages in the mbox"
startService
windowsBecome Mailwick 1 || fail "no summary of the mail that came before the mbox was compacted"
[ "$(windows E-Mailwick)" = 0 ] || fail "the compacted mbox's mail opened notifications"
keptBecomes 5 || fail "the mail that came before the mbox was compacted was not kept once"
sleep 1
[ "$(kept)" = 5 ] || fail "old mail of the compacted mbox was told again"
grep -l "Subject: Before neomutt compacted" "$MAILWICK_HOME"/messages/* >/dev/null || fail "the kept message is not the new mail"
stopService
startService
sleep 3
[ "$(windows Mailwick)" = 0 ] && [ "$(windows E-Mailwick)" = 0 ] || fail "the compacted mbox's mail was told twice"
[ "$(kept)" = 5 ] || fail "the messages kept for the report changed after the compaction"
echo "PASS"
