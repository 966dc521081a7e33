#!/usr/bin/env bash
# Mark as Read with the real service (mailwick -Schedule) watching a Maildir and an mbox: a new
# Maildir message's notification, Alt+M typed into it (or Mark as Read chosen from its context
# menu): the notification closes, its copy stays kept, the message's file is renamed into cur/
# with the seen flag and nothing else of the Maildir changes, and neomutt (in tmux) lists it as
# read beside a message that stays new. An mbox message is not marked: Alt+M leaves its
# notification and the mbox as they are.
# Argument: the mailwick executable. SHOTS=<folder> keeps a screenshot of the context menu.
set -euo pipefail
mailwick=$1

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; [ -n "${CI:-}" ] && exit 1; exit 77; }
for tool in xdotool tmux neomutt; do
  command -v "$tool" >/dev/null || skip "needs $tool"
done
[ -n "${DISPLAY:-}" ] || fail "needs an X display"

scratch=$(mktemp -d); [ -n "${KEEP:-}" ] && echo "scratch $scratch"
service=
cleanup() {
  [ -z "$service" ] || { kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true; }
  tmux -S "$scratch/tmux" kill-server 2>/dev/null || true
  [ -n "${KEEP:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT

export MAILWICK_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
export XDG_RUNTIME_DIR=$scratch/runtime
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
deliver() { # $1: unique name, $2: subject; as a delivery agent does, through tmp/
  message "$2" | tail -n +2 >"$maildir/tmp/$1"
  mv "$maildir/tmp/$1" "$maildir/new/$1"
}

# There before the watch: one message read, one still new, one a reader flagged.
deliver 1765550001.M1P1.host "Old and read"
mv "$maildir/new/1765550001.M1P1.host" "$maildir/cur/1765550001.M1P1.host:2,S"
deliver 1765550002.M2P2.host "Still new"
deliver 1765550003.M3P3.host "Flagged unread"
mv "$maildir/new/1765550003.M3P3.host" "$maildir/cur/1765550003.M3P3.host:2,F"
message "Old mbox mail" >"$mbox"
touch -d '2026-12-01 10:00' "$maildir"/new/* "$maildir"/cur/*
cat >"$XDG_CONFIG_HOME/Mailwick/Mailwick.conf" <<CONF
[General]
WatchFolders=$maildir, $mbox
TimeOut=600
CONF

"$mailwick" -Schedule >>"$scratch/service.log" 2>&1 &
service=$!
for _ in $(seq 300); do
  [ "$(ls "$MAILWICK_HOME/watched" 2>/dev/null | grep -c '\.state$')" = 2 ] && break
  sleep 0.1
done
[ "$(ls "$MAILWICK_HOME/watched" | grep -c '\.state$')" = 2 ] || { cat "$scratch/service.log" >&2; fail "the service did not take up the folders"; }

dialogs() { { xdotool search --onlyvisible --name '^E-Mailwick$' 2>/dev/null || true; } | wc -l; }
dialogsBecome() { local i; for i in $(seq 300); do [ "$(dialogs)" = "$1" ] && return 0; sleep 0.1; done; return 1; }
kept() { { ls "$MAILWICK_HOME/messages" 2>/dev/null || true; } | wc -l; }
# The Maildir as a listing of names, sizes and modification times.
listing() { (cd "$maildir" && find . -type f -printf '%p %s %T@\n' | sort); }

# Alt+M typed into the focused notification.
deliver 1765559999.M9P9.host "Lunch on Friday"
dialogsBecome 1 || fail "no notification for the new Maildir message"
for _ in $(seq 50); do [ "$(kept)" = 1 ] && break; sleep 0.1; done
[ "$(kept)" = 1 ] || fail "the copy was not taken over"
bytes=$(cat "$maildir/new/1765559999.M9P9.host")
before=$(listing | grep -v 1765559999)
w=$(xdotool search --onlyvisible --name '^E-Mailwick$')
xdotool windowfocus --sync "$w" key alt+m 2>/dev/null || true
dialogsBecome 0 || fail "Alt+M did not close the notification"
[ -f "$maildir/cur/1765559999.M9P9.host:2,S" ] || fail "the message is not in cur/ with the seen flag: $(listing)"
[ "$(cat "$maildir/cur/1765559999.M9P9.host:2,S")" = "$bytes" ] || fail "the marked message's text changed"
[ "$(listing | grep -v 1765559999)" = "$before" ] || fail "other files of the Maildir changed"
sleep 0.5
[ "$(kept)" = 1 ] || fail "the copy was not kept for the report"

# Mark as Read from the notification's context menu.
deliver 1765559998.M8P8.host "Tickets for Saturday"
dialogsBecome 1 || fail "no notification for the second Maildir message"
w=$(xdotool search --onlyvisible --name '^E-Mailwick$')
eval "$(xdotool getwindowgeometry --shell "$w")"
xdotool mousemove --sync $((X + 120)) $((Y + 40)) click 3
for _ in $(seq 50); do
  menu=$(xdotool search --onlyvisible --classname 'mailwick' 2>/dev/null | while read -r m; do
    [ "$m" != "$w" ] && xwininfo -id "$m" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$m"; done | tail -1)
  [ -n "$menu" ] && break
  sleep 0.1
done
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/dialog-menu.png"
xdotool key m
dialogsBecome 0 || fail "the menu's Mark as Read did not close the notification"
[ -f "$maildir/cur/1765559998.M8P8.host:2,S" ] || fail "the menu did not mark the message: $(listing)"

# An mbox message: nothing to mark, Alt+M leaves it alone.
message "In the mbox" >>"$mbox"
dialogsBecome 1 || fail "no notification for the mbox message"
mboxBefore=$(sha256sum "$mbox")
w=$(xdotool search --onlyvisible --name '^E-Mailwick$')
xdotool windowfocus --sync "$w" key alt+m 2>/dev/null || true
sleep 1
[ "$(dialogs)" = 1 ] || fail "Alt+M closed an mbox message's notification"
[ "$(sha256sum "$mbox")" = "$mboxBefore" ] || fail "the mbox changed"

# neomutt lists the marked messages read, the others as the reader left them.
cat >"$home/.neomuttrc" <<RC
set folder="$home"
set spoolfile="$maildir"
set mbox_type=Maildir
set sort=date-sent
set index_format="<%Z> %s"
set mark_old=no
set wait_key=no
set header_cache=""
RC
HOME=$home TERM=xterm tmux -S "$scratch/tmux" new-session -d -x 120 -y 20 \
  "neomutt -n -F '$home/.neomuttrc' -f '$maildir'"
screen=
for _ in $(seq 100); do
  screen=$(tmux -S "$scratch/tmux" capture-pane -p 2>/dev/null || true)
  grep -q "Lunch on Friday" <<<"$screen" && grep -q "Still new" <<<"$screen" && break
  sleep 0.1
done
echo "neomutt's index:"; grep '^ *<' <<<"$screen" || true
flags() { grep -F "$1" <<<"$screen" | sed -n 's/.*<\(...\)>.*/\1/p' | head -1; }
grep -q "Lunch on Friday" <<<"$screen" || fail "neomutt does not list the message: $screen"
[[ "$(flags "Still new")" == *N* ]] || fail "neomutt does not show an unread message as new: $screen"
[[ "$(flags "Flagged unread")" == *O* || "$(flags "Flagged unread")" == *N* ]] || fail "a reader's unread message became read: $screen"
[[ "$(flags "Lunch on Friday")" != *N* && "$(flags "Lunch on Friday")" != *O* ]] || fail "neomutt shows the marked message unread: $screen"
[[ "$(flags "Tickets for Saturday")" != *N* && "$(flags "Tickets for Saturday")" != *O* ]] || fail "neomutt shows the menu's message unread: $screen"
echo "PASS"
