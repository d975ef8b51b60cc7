#!/usr/bin/env bash
# Builds the Debian package of the desktop program and the command-line tool
# (Release, no tests) and leaves tessera_<version>_<arch>.deb in the current
# folder. Install it with:  apt-get install ./tessera_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-package}"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTESSERA_BUILD_TESTS=OFF -DTESSERA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/tessera_*.deb | head -n 1)
cp "$deb" .
echo "$(pwd)/$(basename "$deb")"
