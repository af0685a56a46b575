#!/usr/bin/env bash
# Builds the release binaries, prepares a demo database and a random user for
# it (once; later runs reuse both, so a Tarnwick.ini saved by the console
# keeps working), writes the console's deployment defaults, starts the server
# on loopback and opens the console in the caller's directory; the server
# stops when the console closes.
#
# Usage: scripts/demo.sh          (TARNWICK_DEMO_PORT overrides the port 18888,
#                                  TARNWICK_DEMO_CLIENTS the 5000 demo clients)
set -euo pipefail
caller_dir="$PWD"
cd "$(dirname "$0")/.."
root="$PWD"

port="${TARNWICK_DEMO_PORT:-18888}"
clients="${TARNWICK_DEMO_CLIENTS:-5000}"
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/tarnwick"
config_dir="${XDG_CONFIG_HOME:-$HOME/.config}/tarnwick"
db="$data_dir/demo.db"
deployment="$config_dir/deployment.ini"
server_bin="$PWD/build/release/app_server/tarnwick-server"
console_bin=build/release/console/tarnwick

scripts/setup.sh release tarnwick tarnwick-server

# Everything this script writes is the user's own and private.
umask 077
mkdir -p "$data_dir" "$config_dir"

fresh_db=0
if [ ! -e "$db" ]; then
  "$server_bin" seed-demo --db "$db" --clients "$clients"
  fresh_db=1
fi

if [ "$fresh_db" = 1 ] || [ ! -f "$deployment" ] || ! grep -q '^UserName=' "$deployment"; then
  user="$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
  password="$("$server_bin" user add "$user" --db "$db" --generate)"
  if ! [[ "$password" =~ ^[0-9a-f]{16}$ ]]; then
    echo "demo: could not create the demo user" >&2
    exit 1
  fi
  # Written beside the old file and renamed over it, so a failed write never
  # leaves half a file; mode 0600 from the umask.
  tmp="$(mktemp "$config_dir/deployment.ini.XXXXXX")"
  printf '[Defaults]\nHostName=127.0.0.1\nPort=%s\nUserName=%s\nPassword=%s\n' \
    "$port" "$user" "$password" >"$tmp"
  chmod 600 "$tmp"
  mv -f "$tmp" "$deployment"
  unset password
else
  user="$(sed -n 's/^UserName=//p' "$deployment" | head -n 1)"
fi

log="$(mktemp "${TMPDIR:-/tmp}/tarnwick-server.XXXXXX")"
"$server_bin" serve --db "$db" --listen 127.0.0.1 --port "$port" >"$log" 2>&1 &
server_pid=$!
stop_server() {
  if kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -f "$log"
}
trap stop_server EXIT
trap 'exit 130' INT TERM

for _ in $(seq 1 300); do
  if grep -q "listening on" "$log"; then break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "demo: the server did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q "listening on" "$log"; then
  echo "demo: the server did not report listening within 30 seconds" >&2
  exit 1
fi
echo "demo: server $(grep -m1 'listening on' "$log"); user $user (password in $deployment)"

cd "$caller_dir"
"$root/$console_bin"
