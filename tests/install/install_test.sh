#!/usr/bin/env bash
# Installs the build into a scratch root and runs the installed command-line
# tool as a user would: it must find its shipped data, keep its folders in the
# user's data folder, and create and compile a project there.
#   install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR="$root/dest" cmake --install "$build" --prefix /usr >/dev/null
prefix="$root/dest/usr"
cli="$prefix/bin/tessera-cli"
fail() { echo "install test: $*" >&2; exit 1; }

for f in bin/tessera-cli share/man/man1/tessera-cli.1 share/tessera/examples/can-demo/ParGen.xml; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done
[ -d "$prefix/share/tessera/LANGUAGE" ] || fail "share/tessera/LANGUAGE was not installed"
if [ -e "$prefix/bin/tessera" ]; then
  for f in share/applications/tessera.desktop share/icons/hicolor/scalable/apps/tessera.svg share/man/man1/tessera.1; do
    [ -e "$prefix/$f" ] || fail "$f was not installed"
  done
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/tessera.desktop" || fail "desktop entry is not valid"
  fi
fi
# Nothing of the tests or of the test peers is installed.
[ -z "$(find "$prefix/bin" -name '*test*' -o -name 'stub_*' -o -name 'fuzz_*')" ] || fail "test programs were installed"

export HOME="$root/home"
unset XDG_DATA_HOME
mkdir -p "$HOME"
data="$HOME/.local/share/tessera"

"$cli" --help | grep -q '^usage: tessera-cli' || fail "--help"
"$cli" models | grep -q 'CAN' || fail "models"
"$cli" --version | grep -q "program folder: $data (the user's data folder)" || fail "--version: $("$cli" --version)"

"$cli" new "Plant A" >/dev/null || fail "new"
[ -d "$data/PROJECTS/Plant A/bin" ] || fail "the project was not created in the user's data folder"
cp "$prefix/share/tessera/examples/can-demo/"*.xml "$data/PROJECTS/Plant A/"
"$cli" compile "Plant A" >/dev/null || fail "compile"
[ -s "$data/PROJECTS/Plant A/bin/bank.bin" ] || fail "no bank file"
# The installed program left nothing beside itself.
[ ! -e "$prefix/bin/PROJECTS" ] && [ ! -e "$prefix/bin/Tessera.xml" ] || fail "folders created beside the installed program"
echo "install test: ok"
