#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the program from there: the files land
# where the desktop looks for them, the program finds its libraries in lib/mailwick, and the
# desktop entry's command opens the Bulletin Board.
# Arguments: the build folder, the folder of the test data.
set -euo pipefail
build=$1
data=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/mailwick lib/mailwick/libmailwick-windows.so lib/mailwick/libFacelet.so lib/mailwick/libagent.so \
         share/dbus-1/services/org.mailwick.Mailwick.service \
         share/applications/mailwick-report.desktop share/applications/mailwick-options.desktop \
         share/icons/hicolor/128x128/apps/mailwick.png share/man/man1/mailwick.1 \
         share/mailwick/skins-examples/example.org/background.bmp \
         share/mailwick/mailwick-reminders.desktop; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done
for l in libmailwick-windows.so libFacelet.so libagent.so; do
  [ ! -e "$prefix/bin/$l" ] || fail "$l was installed beside the program"
done
grep -qx "Exec=$prefix/bin/mailwick -Embedding" "$prefix/share/dbus-1/services/org.mailwick.Mailwick.service" \
  || fail "the activation file does not start the installed program"
for e in applications/mailwick-report applications/mailwick-options mailwick/mailwick-reminders; do
  desktop-file-validate "$prefix/share/$e.desktop" || fail "$e.desktop is not a valid desktop entry"
done
grep -qx "Exec=$prefix/bin/mailwick -Schedule" "$prefix/share/mailwick/mailwick-reminders.desktop" \
  || fail "the autostart entry does not start the installed program"
man -l "$prefix/share/man/man1/mailwick.1" >/dev/null 2>&1 || fail "the manual page does not format"

"$prefix/bin/mailwick" --version | grep -qx "mailwick [0-9.]*" || fail "--version"
env -u DISPLAY "$prefix/bin/mailwick" --help | grep -q "^Usage: mailwick" || fail "--help"

export MAILWICK_HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config
mkdir -p "$MAILWICK_HOME" "$XDG_CONFIG_HOME"

waitFor() { # a window titled $1 of process $2
  local i
  for i in $(seq 200); do
    xdotool search --pid "$2" --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# The desktop entry's command, as a launcher runs it.
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/mailwick-report.desktop")
$exec_line &
pids+=($!)
waitFor "Bulletin Board" "$!" || fail "the desktop entry did not open the Bulletin Board"

# The face of a message comes from libFacelet.so in lib/mailwick.
message=$scratch/face.eml
cp "$data/filtered.eml" "$message"
"$prefix/bin/mailwick" "/m=$message" &
pids+=($!)
waitFor "E-Mailwick" "$!" || fail "the installed program showed no dialog"
for _ in $(seq 100); do
  [ -n "$(ls "$MAILWICK_HOME/x-faces" 2>/dev/null)" ] && break
  sleep 0.1
done
[ -n "$(ls "$MAILWICK_HOME/x-faces" 2>/dev/null)" ] || fail "no face picture: libFacelet.so was not found"
echo PASS
