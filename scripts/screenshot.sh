#!/usr/bin/env bash
# Screenshots of the desktop program's main window (and its options, About,
# new and open dialogs) for models 5, 10 and 14, at 100 % and 200 % scaling,
# under a virtual X display. The M-Bus models add their network editor (node
# page of a wired and of a wireless meter, variable page) over the example
# project examples/mbus-demo.
#
# The program grabs its own window (hidden option --screenshot FILE [WINDOW]):
# that needs nothing beyond Xvfb, draws exactly the window without desktop or
# window-manager decoration, and works the same at every scale factor.
#
#   scripts/screenshot.sh [OUTDIR]      (default: build-screenshot/shots)
# Environment: BUILD_DIR (default build-screenshot), MODELS (default "5 10 14").
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-screenshot}"
out="${1:-$build/shots}"
models="${MODELS:-5 10 14}"

command -v xvfb-run >/dev/null || { echo "screenshot: xvfb-run is missing (apt-get install xvfb)" >&2; exit 1; }
mkdir -p "$out"

for model in $models; do
    # Only main.cpp depends on the model type: a rebuild per model is quick.
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSERA_MODEL_TYPE="$model" \
        -DTESSERA_BUILD_TESTS=OFF -DTESSERA_BUILD_BENCH=OFF >/dev/null
    cmake --build "$build" --target tessera -j2 >/dev/null
    # Each model runs from a folder of its own (its program folder holds the
    # settings, projects and languages).
    dir="$out/program-$model"
    mkdir -p "$dir"
    cp "$build/bin/tessera" "$dir/tessera"
    # A few languages (and a default flag, drawn by python3 where present) so that the
    # options dialog shows a filled page.
    mkdir -p "$dir/LANGUAGE" "$dir/PROJECTS/Demo plant"
    for language in Deutsch English Espanol Francais Italiano Nederlands Polski; do
        printf 'STR000 = Begin\n' >"$dir/LANGUAGE/$language.lng"
    done
    if command -v python3 >/dev/null && [ ! -f "$dir/LANGUAGE/DefaultFlag.bmp" ]; then
        python3 - "$dir/LANGUAGE/DefaultFlag.bmp" <<'PY'
import struct, sys
w, h = 48, 32
rows = []
for y in range(h):
    row = b""
    for x in range(w):
        cross = 13 <= y <= 18 or 16 <= x <= 21
        row += bytes((255, 255, 255) if cross else (0x99, 0x60, 0x2a))  # BGR
    rows.append(row)
pixels = b"".join(rows)  # 48 * 3 bytes per row: already a multiple of four
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(header + info + pixels)
PY
    fi
    shoot() {
        local window="$1" scale
        for scale in 1 2; do
            file="$out/model-$model-$window-$((scale * 100)).png"
            QT_SCALE_FACTOR="$scale" QT_QPA_PLATFORM=xcb \
                xvfb-run -a -s "-screen 0 2400x1800x24" "$dir/tessera" --screenshot "$file" "$window"
            echo "$file"
        done
    }
    for window in main options about new open; do
        shoot "$window"
    done
    if [ "$model" = 10 ] || [ "$model" = 1010 ]; then
        # The editor shows the remembered project: remember the demo project
        # for these shots only.
        cp "$root"/examples/mbus-demo/*.xml "$dir/PROJECTS/Demo plant/"
        printf '<Conf_Settings><lastproj><projectname>Demo plant</projectname></lastproj></Conf_Settings>' \
            >"$dir/Tessera.xml"
        shoot mbus
        shoot mbus-var
        shoot mbus-last
        rm -f "$dir/Tessera.xml"
    fi
done
