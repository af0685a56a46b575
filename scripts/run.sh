#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo server and opens the
# console in the caller's directory (where it keeps Tarnwick.ini).
set -euo pipefail
exec "$(cd "$(dirname "$0")" && pwd)/demo.sh" "$@"
