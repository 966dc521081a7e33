#!/usr/bin/env bash
# The README's mutt macro, run in a real mutt inside tmux: Alt+N notifies about the message
# under the cursor, and mutt is ready for the next key at once (no "Press any key to
# continue..."), with the user's wait_key setting put back.
# Arguments: the mailwick executable, the README.
set -euo pipefail
mailwick=$1
readme=$2
bindir=$(dirname "$mailwick")

fail() { echo "FAIL: $*" >&2; [ -n "${pane:-}" ] && echo "$pane" >&2; exit 1; }
for tool in mutt tmux xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: needs $tool"; [ -n "${CI:-}" ] && exit 1; exit 77; }
done
[ -n "${DISPLAY:-}" ] || fail "needs an X display"

scratch=$(mktemp -d)
socket=$scratch/tmux
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  [ -n "${dialogPid:-}" ] && kill "$dialogPid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
export MAILWICK_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config TMPDIR=$scratch
mkdir -p "$MAILWICK_HOME" "$XDG_CONFIG_HOME"

cat >"$scratch/mbox" <<'MAIL'
From ann@example.org  Sat Dec 12 16:07:28 2026
From: Ann Smith <ann@example.org>
To: Bob Jones <bob@example.org>
Subject: Lunch by mutt
Date: Sat, 12 Dec 2026 16:07:28 +0100

Shall we have lunch on Friday?
MAIL
{
  echo "set folder='$scratch' mbox_type=mbox wait_key=yes"
  sed -n 's/^    \(macro index,pager \\en .*\)$/\1/p; s/^    \(set new_mail_command=.*\)$/\1/p' "$readme"
} >"$scratch/muttrc"
grep -q '^macro index,pager' "$scratch/muttrc" || fail "no mutt macro in the README"

paneText() { tmux -S "$socket" capture-pane -p -t mutt 2>/dev/null || true; }
waitForPane() { # $1: a text the pane must show, within 20 s
  local i
  for i in $(seq 200); do pane=$(paneText); grep -qF -- "$1" <<<"$pane" && return 0; sleep 0.1; done
  return 1
}

tmux -S "$socket" new-session -d -s mutt -x 120 -y 30 \
  "env HOME='$scratch' PATH='$bindir:$PATH' mutt -n -F '$scratch/muttrc' -f '$scratch/mbox'"
waitForPane "Lunch by mutt" || fail "mutt did not show the mailbox"

tmux -S "$socket" send-keys -t mutt M-n
window=
for _ in $(seq 600); do
  window=$(xdotool search --name '^E-Mailwick$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no notification appeared"
dialogPid=$(xdotool getwindowpid "$window" 2>/dev/null || true)
for _ in $(seq 200); do [ -n "$(ls "$MAILWICK_HOME/messages" 2>/dev/null)" ] && break; sleep 0.1; done
[ -n "$(ls "$MAILWICK_HOME/messages" 2>/dev/null)" ] || fail "the message was not taken over"

# Ready for the next key: the index, no prompt, and the setting as the user had it.
waitForPane "Lunch by mutt" || fail "mutt left its index"
pane=$(paneText)
grep -q "Press any key" <<<"$pane" && fail "mutt waits for a key after the macro"
tmux -S "$socket" send-keys -t mutt ':' 'set ?wait_key' Enter
waitForPane "wait_key is set" || fail "the macro did not put wait_key back"
tmux -S "$socket" send-keys -t mutt q
for _ in $(seq 100); do tmux -S "$socket" has-session -t mutt 2>/dev/null || break; sleep 0.1; done
tmux -S "$socket" has-session -t mutt 2>/dev/null && fail "mutt did not take the next key"

xdotool windowfocus --sync "$window" key alt+x 2>/dev/null || true
for _ in $(seq 100); do xdotool search --name '^E-Mailwick$' >/dev/null 2>&1 || break; sleep 0.1; done
echo "PASS"
