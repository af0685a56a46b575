#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and opens the
# console in the caller's directory, where it keeps Tarnwick.ini.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
(cd "$root" && scripts/setup.sh release)
exec "$root/build/release/console/tarnwick"
