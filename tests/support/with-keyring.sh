#!/bin/sh
# Runs a command inside a private session bus with a throwaway, unlocked keyring,
# so keychain tests never touch the user's real secrets.
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Inside the private bus: start the keyring in the foreground (so it can be stopped afterwards
# instead of outliving the bus), with the password on stdin, which creates the default "login"
# collection already unlocked; wait until it owns the secrets name, run the command, stop it.
inner='
printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q "boolean true"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        echo "with-keyring: the keyring did not start" >&2
        kill "$keyring" 2>/dev/null || true
        exit 1
    fi
    sleep 0.05
done
status=0
"$@" || status=$?
kill "$keyring" 2>/dev/null || true
# A keyring that does not stop within five seconds is not waited for any longer.
tries=0
while kill -0 "$keyring" 2>/dev/null && [ "$tries" -lt 50 ]; do
    tries=$((tries + 1))
    sleep 0.1
done
kill -9 "$keyring" 2>/dev/null || true
wait "$keyring" 2>/dev/null || true
exit "$status"
'
# Not exec'd: the trap must still remove the temporary folder; the command's status is kept.
status=0
dbus-run-session -- sh -c "$inner" keyring "$@" || status=$?
exit "$status"
