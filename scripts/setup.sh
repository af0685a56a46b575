#!/usr/bin/env bash
# Installs every Debian package the project needs (idempotent), then
# configures and builds. Usage: scripts/setup.sh [release|asan] [target...]
# (no target: everything of that configuration)
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libprotobuf-dev protobuf-compiler
  libasio-dev nlohmann-json3-dev libsqlite3-dev libsodium-dev libpq-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth imagemagick fonts-wqy-zenhei fonts-dejavu-extra
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
  echo "installing: ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

mode="${1:-release}"
shift || true
case "$mode" in
  release) dir=build/release; flags=(-DCMAKE_BUILD_TYPE=Release -DTARNWICK_SANITIZE=OFF) ;;
  asan)    dir=build/asan;    flags=(-DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON -DTARNWICK_BUILD_BENCH=OFF) ;;
  *) echo "unknown mode: $mode (release|asan)" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$dir" "${targets[@]}"
