#!/usr/bin/env bash
# Installs what is missing, builds and starts Noonstride.
#
# By default Noonstride runs against the local demo: noonstride-server --demo on a free loopback port
# (its own sign-in page and a catalogue of invented lunch places), pointed to by a runtime configuration
# file (NOONSTRIDE_CONFIG). The server stops when the program ends.
#
# NOONSTRIDE_DEMO=0, or a NOONSTRIDE_CONFIG of your own, runs the program on its configuration alone
# (assets/config/.env and .vars, then that file): a real Google project and backend.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

program="$build/host/noonstride"
if [ "${NOONSTRIDE_DEMO:-1}" = "0" ] || [ -n "${NOONSTRIDE_CONFIG:-}" ]; then
  exec "$program"
fi

server="$build/server/noonstride-server"
data="${XDG_DATA_HOME:-$HOME/.local/share}/noonstride-server/demo"
mkdir -p "$data"
chmod 700 "$data"
log="$data/server.log"
config_dir=$(mktemp -d)

server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$config_dir"
}
trap stop_server EXIT
trap 'exit 130' INT TERM

# The server prints "listening on http://HOST:PORT" first; its log goes to $log.
coproc demo_server { exec "$server" --demo --listen 127.0.0.1:0 --data-dir "$data" 2>"$log"; }
server_pid=$demo_server_PID
first_line=""
read -r first_line <&"${demo_server[0]}" || true
base_url=${first_line#listening on }
if [[ ! "$base_url" =~ ^http://127\.0\.0\.1:[0-9]+$ ]]; then
  echo "noonstride-server did not start; its log ($log):" >&2
  tail -n 20 "$log" >&2 || true
  exit 1
fi

# The same keys as assets/config/.env; this file wins over the bundled ones.
cat >"$config_dir/demo.conf" <<EOF
# Written by scripts/run.sh for the local demo at $base_url
PLACE_SEARCH_PROVIDER=yahoo
API_BASE_URL=$base_url
YAHOO_PROXY_BASE_URL=$base_url/yahoo/localSearch
GOOGLE_MACOS_CLIENT_ID=noonstride-demo
GOOGLE_DESKTOP_CLIENT_SECRET=
GOOGLE_ISSUER=$base_url
GOOGLE_AUTHORIZATION_ENDPOINT=$base_url/demo/authorize
GOOGLE_TOKEN_ENDPOINT=$base_url/demo/token
GOOGLE_REVOCATION_ENDPOINT=$base_url/demo/revoke
EOF

echo "Local demo at $base_url (sign in with any name and e-mail address; server log: $log)"
status=0
NOONSTRIDE_CONFIG="$config_dir/demo.conf" "$program" || status=$?
exit "$status"
