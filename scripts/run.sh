#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and opens the
# console.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh release
exec build/release/console/tarnwick
