#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: installs only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  clang libclang-rt-14-dev            # libFuzzer and the sanitizer builds
  libgtest-dev libgmock-dev libbenchmark-dev
  libpugixml-dev                      # XML documents
  libcurl4-openssl-dev                # HTTP GET of the version check
  libssl-dev                          # libcrypto: AES, CMAC and PBKDF2 (wireless keys, protected KNX projects)
  libzip-dev                          # KNX engineering tool's project archives
  nlohmann-json3-dev                  # meters file of the converter simulator
  qt6-base-dev                        # desktop program (Widgets, Test)
  qt6-charts-dev                      # the meter watch's live plots
  libqt6opengl6-dev                   # Qt Charts' CMake package needs Qt OpenGL's (not a dependency of qt6-charts-dev)
  qt6-translations-l10n               # Qt's own texts (standard buttons, file dialogs) in the chosen language
  python3                             # scripts/lang/make_languages.py (language files and flags)
  xvfb xauth                          # screenshots of the windows without a display
  dpkg-dev desktop-file-utils groff-base  # the .deb's dependencies, desktop entry and manual checks
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
