#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked test keyring
# (gnome-keyring's secret service). Use as: dbus-run-session -- keyring-session.sh CMD...
data=$(mktemp -d) || exit 1
runtime=$(mktemp -d) || exit 1
export XDG_DATA_HOME="$data" XDG_RUNTIME_DIR="$runtime"
printf 'test-keyring' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
i=0
while [ $i -lt 100 ]; do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    break
  fi
  sleep 0.1
  i=$((i + 1))
done
"$@"
rc=$?
kill "$daemon" 2>/dev/null
wait "$daemon" 2>/dev/null
rm -rf "$data" "$runtime"
exit $rc
