#!/usr/bin/env bash
# Installs what is missing, builds the desktop program and the command-line
# tool, and starts the program. Without a display it runs the command-line
# tool instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSERA_BUILD_TESTS=OFF -DTESSERA_BUILD_BENCH=OFF >/dev/null
cmake --build build --target tessera tessera-cli

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/tessera "$@"
fi

echo "No display found: running the command-line tool instead."
cli=build/bin/tessera-cli
"$cli" models
if [ -d examples/can-demo ]; then
  work=$(mktemp -d)
  cp -r examples/can-demo "$work/can-demo"
  "$cli" check "$work/can-demo"
  "$cli" compile "$work/can-demo"
  rm -rf "$work"
fi
