#!/usr/bin/env bash
# The Debian package as a user gets it: lintian finds no error, apt installs it on this
# machine, its dependencies name the package of every library its binaries link, the installed
# program runs and shows a message (libraries, face reader and all found under /usr/lib), the
# session bus starts the installed service, and a purge leaves no file of it behind.
# Installing needs root, and the machine is left as it was found: a machine that already
# has a mailwick package or files where the package would put its own is not touched.
# Runs on an X display. Arguments: the package file, a sample message with an X-Face.
set -euo pipefail
deb=$(realpath "$1")
sample=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "-- lintian $(basename "$deb")"
status=0
findings=$(lintian --fail-on error "$deb" 2>&1) || status=$?
grep -v "^running with root privileges" <<<"$findings" || true
[ "$status" -eq 0 ] || fail "lintian found errors"
# A release never looks at the test build's clock and waits (MAILWICK_TEST_HOOKS): its programs
# and libraries hold none of those names (the README beside them may tell of them).
tree=$(mktemp -d)
dpkg-deb -x "$deb" "$tree" || { rm -rf "$tree"; fail "dpkg-deb cannot read $deb"; }
testNames=$(grep -rla MAILWICK_TEST_ "$tree/usr/bin" "$tree/usr/lib" || true)
rm -rf "$tree"
[ -z "$testNames" ] || fail "the package's programs read the test build's MAILWICK_TEST_ variables"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing the package needs root"
  exit 0
fi
state=$(dpkg-query -W -f='${db:Status-Status}' mailwick 2>/dev/null || true)
if [ -n "$state" ] && [ "$state" != not-installed ]; then
  echo "SKIP: a mailwick package is on this machine already ($state); left alone"
  exit 0
fi
[ -n "${DISPLAY:-}" ] || fail "needs an X display"

scratch=$(mktemp -d)
installed=
pids=()
busPid=
packages() { dpkg-query -W -f='${Package}:${Architecture} ${Version} ${db:Status-Status}\n' | sort; }
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$busPid" ] && kill "$busPid" 2>/dev/null || true
  if [ -n "$installed" ]; then
    apt-get purge -y -q mailwick >/dev/null 2>&1 || true
    # Dependencies that came with it go again.
    local extra
    extra=$(comm -13 <(cut -d' ' -f1 "$scratch/before") <(packages | cut -d' ' -f1) | cut -d: -f1)
    [ -z "$extra" ] || apt-get purge -y -q $extra >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Nothing of the package may exist yet: the purge must not take a file it did not bring.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^$' >"$scratch/paths"
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    [ -d "$path" ] && [ ! -L "$path" ] && echo "$path" >>"$scratch/dirs-before" && continue
    echo "SKIP: $path exists already; the package is not installed over it"
    exit 0
  fi
done <"$scratch/paths"
touch "$scratch/dirs-before"
packages >"$scratch/before"

echo "-- apt-get install $(basename "$deb")"
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 \
  || { cat "$scratch/apt.log"; fail "apt-get could not install the package"; }
dpkg -L mailwick | grep -vx '/\.' >"$scratch/files"

version=$(dpkg-deb -f "$deb" Version)
[ "$(/usr/bin/mailwick --version)" = "mailwick $version" ] || fail "/usr/bin/mailwick --version"
[ -f /usr/share/doc/mailwick/README.md ] || fail "the about window's README is not where the program looks"

# Software centres find it: the AppStream description is valid and launches an installed entry.
metainfo=/usr/share/metainfo/org.mailwick.Mailwick.metainfo.xml
[ -f "$metainfo" ] || fail "no AppStream description at $metainfo"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli finds $metainfo invalid"
launched=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -n "$launched" ] && [ -f "/usr/share/applications/$launched" ] \
  || fail "the AppStream description launches '$launched', which is not installed"

# Every library a binary of the package links comes from a package it depends on.
depends=$(dpkg-query -W -f='${Depends}' mailwick | sed 's/([^)]*)//g; s/[ |]\+/ /g; s/,/ /g')
while read -r f; do
  [ -f "$f" ] && [ ! -L "$f" ] && file -b "$f" | grep -q '^ELF' || continue
  for soname in $(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    lib=$(ldd "$f" | awk -v s="$soname" '{ n = $1; sub(".*/", "", n) } n == s { print ($2 == "=>" ? $3 : $1) }')
    [ -n "$lib" ] || fail "$f needs $soname, which is not found"
    owner=$(dpkg -S "$lib" 2>/dev/null || dpkg -S "$(realpath "$lib")" 2>/dev/null \
      || dpkg -S "/usr$lib" 2>/dev/null || true)
    owner=${owner%%:*}
    [ -n "$owner" ] || fail "no package owns $lib (needed by $f)"
    tr ' ' '\n' <<<"$depends" | grep -qxF -- "$owner" || fail "$f needs $soname from $owner, which the package does not depend on"
  done
done <"$scratch/files"
# QtKeychain opens libsecret at run time, which no binary names.
tr ' ' '\n' <<<"$depends" | grep -qxF libsecret-1-0 || fail "the package does not depend on libsecret-1-0, which the keyring needs"

export MAILWICK_HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$MAILWICK_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset XDG_DATA_DIRS DBUS_SESSION_BUS_ADDRESS

waitForWindow() { # the first window titled $1, waiting up to 20 s
  local i
  for i in $(seq 200); do
    xdotool search --name "^$1\$" 2>/dev/null | head -1 | grep . && return 0
    sleep 0.1
  done
  return 1
}
waitUntil() { # a command, tried for up to 20 s
  local i
  for i in $(seq 200); do "$@" && return 0; sleep 0.1; done
  return 1
}
closeDialog() { xdotool windowfocus --sync "$1" key alt+x 2>/dev/null || true; }
ended() { local s; s=$(ps -o stat= -p "$1" || true); [ -z "$s" ] || [[ $s == Z* ]]; }
hasFiles() { [ -n "$(ls -A "$1" 2>/dev/null)" ]; }

echo "-- a message through /usr/bin/mailwick"
cp "$sample" "$scratch/message.eml"
/usr/bin/mailwick "/m=$scratch/message.eml" &
pids+=($!)
window=$(waitForWindow "E-Mailwick") || fail "the installed program showed no dialog"
waitUntil hasFiles "$MAILWICK_HOME/messages" || fail "the message was not taken over into the messages folder"
[ ! -e "$scratch/message.eml" ] || fail "the message file stayed where it was"
waitUntil hasFiles "$MAILWICK_HOME/x-faces" || fail "no face picture: libFacelet.so was not found under /usr/lib"
closeDialog "$window"
waitUntil ended "${pids[0]}" || fail "the program did not end when its dialog closed"

echo "-- the session bus starts the installed service"
# A session bus with the standard service folders, /usr/share/dbus-1/services among them.
read -r address busPid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null | paste -sd' ')
export DBUS_SESSION_BUS_ADDRESS=$address
# The fields come from the message file, as a mail program's plug-in hands it over.
cp "$sample" "$scratch/bus.eml"
gdbus call --session --timeout 120 --dest org.mailwick.Mailwick --object-path /ClassNewMail \
  --method org.mailwick.ClassNewMail.NovaPoruka "" "" "" "" "" "$scratch/bus.eml" 0 "" \
  >"$scratch/answer" 2>&1 &
pids+=($!)
window=$(waitForWindow "E-Mailwick") || { kill "${pids[1]}" 2>/dev/null; wait "${pids[1]}" || true; fail "no dialog after the bus call: $(cat "$scratch/answer")"; }
service=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.mailwick.Mailwick | awk '{print $2}')
[ -n "$service" ] || fail "nothing owns org.mailwick.Mailwick"
pids+=("$service")
[ "$(readlink "/proc/$service/exe")" = /usr/bin/mailwick ] \
  || fail "the bus started $(readlink "/proc/$service/exe"), not /usr/bin/mailwick"
tr '\0' ' ' <"/proc/$service/cmdline" | grep -q -- "-Embedding" || fail "the service was not started with -Embedding"
waitUntil hasFiles "$MAILWICK_HOME/messages" || fail "the service did not take the message over"
[ ! -e "$scratch/bus.eml" ] || fail "the message file handed over the bus stayed where it was"
closeDialog "$window"
wait "${pids[1]}" || fail "the bus call failed: $(cat "$scratch/answer")"
grep -qx "(1,)" "$scratch/answer" || fail "the bus call answered $(cat "$scratch/answer")"
waitUntil ended "$service" || fail "the service did not leave after its last window"

echo "-- apt-get purge mailwick"
apt-get purge -y -q mailwick >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; fail "the purge failed"; }
installed=
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    grep -qxF -- "$path" "$scratch/dirs-before" || fail "$path is left after the purge"
  fi
done <"$scratch/files"
extra=$(comm -13 <(cut -d' ' -f1 "$scratch/before") <(packages | cut -d' ' -f1) | cut -d: -f1)
[ -z "$extra" ] || apt-get purge -y -q $extra >/dev/null 2>&1
packages | diff "$scratch/before" - >/dev/null || fail "the machine's packages changed: $(packages | diff "$scratch/before" -)"
echo PASS
