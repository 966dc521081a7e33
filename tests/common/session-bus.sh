# Sourced by the shell tests: a session bus of the test's own, as a desktop starts one at
# log-in, whose activated services get the session's display and the test's folders.
# startSessionBus <config file> <runtime folder> <services folder> <data folder> <config folder>
# sets busPid and DBUS_SESSION_BUS_ADDRESS.
startSessionBus() {
  local conf=$1 runtime=$2 services=$3 data=$4 config=$5
  cat >"$conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:path=$runtime/bus</listen>
  <servicedir>$services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
  </policy>
</busconfig>
CONF
  busPid=$(dbus-daemon --config-file="$conf" --fork --print-pid)
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus
  dbus-update-activation-environment DISPLAY="$DISPLAY" MAILWICK_HOME="$data" \
    XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$runtime" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}"
}
