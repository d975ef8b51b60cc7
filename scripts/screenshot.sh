#!/usr/bin/env bash
# Screenshots of the desktop program's main window (and its options, About,
# new and open dialogs) for models 5, 6, 10 and 14, at 100 % and 200 % scaling,
# under a virtual X display. The M-Bus models add their network editor (node
# page of a wired and of a wireless meter, variable page) over the example
# project examples/mbus-demo, and the Scan & Decode window on its settings
# (over the converter and over a serial M-Bus master) and with two scanned meters, on its wireless settings, with two meters heard,
# and its key dialog, all on a 1600x1000 screen. The Modbus masters (1, 1001,
# 3, 1003) add their table dialog (read and write page) over a small project;
# models 7 and 9 their section windows over a small sample project. The DMX models (11, 1011)
# add their default-values table over a project of 24 channels, the PROFINET
# models (12, 1012) their GSDML file-name dialog.
# The CANopen model (6) adds its three table dialogs, both pages, over
# examples/canopen-demo. The table dialogs of every model are shot on a
# 1600x1000 screen, the size on which they must fit at 100 % and 200 %.
# The CAN model (5) adds its KNX and CAN frame tables over examples/can-demo,
# on a 1600x1000 screen: the size on which they must still fit at 200 %, and
# the preview of a KNX group-address import.
# The bank file window ("Inspect bank file") is shot over the compiled example
# projects of models 5 (also comparing two bank files), 6 and 10 (both banks).
#
# The program grabs its own window (hidden option --screenshot FILE [WINDOW]):
# that needs nothing beyond Xvfb, draws exactly the window without desktop or
# window-manager decoration, and works the same at every scale factor.
#
#   scripts/screenshot.sh [OUTDIR]      (default: build-screenshot/shots)
# Environment: BUILD_DIR (default build-screenshot), MODELS (default "5 6 10 14"),
# LANGS (languages shot over the first model: main window, communication
# settings, KNX table; default the four shipped ones, LANGS="" for none).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-screenshot}"
out="${1:-$build/shots}"
models="${MODELS:-5 6 10 14}"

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
    # The shipped languages with their flags, and two more without a flag.
    cp "$root"/data/LANGUAGE/* "$dir/LANGUAGE/"
    for language in Nederlands Polski; do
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
    # shoot_as NAME WINDOW [SCREEN]: the window at 100% and 200% as $out/NAME-100.png and -200.png.
    shoot_as() {
        local name="$1" window="$2" screen="${3:-2400x1800}" scale
        for scale in 1 2; do
            file="$out/$name-$((scale * 100)).png"
            QT_SCALE_FACTOR="$scale" QT_QPA_PLATFORM=xcb \
                xvfb-run -a -s "-screen 0 ${screen}x24" "$dir/tessera" --screenshot "$file" "$window"
            echo "$file"
        done
    }
    shoot() {
        shoot_as "model-$model-${1//\//-page}" "$@"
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
        shoot mbus 1600x1000
        shoot mbus-var 1600x1000
        shoot mbus-last 1600x1000
        shoot scan 1600x1000
        shoot scan-serial 1600x1000
        shoot scan-results 1600x1000
        shoot scan-wireless 1600x1000
        shoot scan-wireless-results 1600x1000
        shoot wireless-key 1600x1000
        shoot watch 1600x1000
        shoot inspect
        shoot inspect-bank2
        rm -f "$dir/Tessera.xml"
    fi
    if [ "$model" = 5 ]; then
        # The table dialogs over the CAN example, with no remembered window sizes.
        rm -rf "$dir/PROJECTS/can-demo" "$dir/TesseraWindows.ini"
        cp -r "$root/examples/can-demo" "$dir/PROJECTS/can-demo"
        printf '<Conf_Settings><lastproj><projectname>can-demo</projectname></lastproj></Conf_Settings>' \
            >"$dir/Tessera.xml"
        shoot knx 1600x1000
        shoot can-rx 1600x1000
        shoot can-tx 1600x1000
        # The preview of a group-address import from the KNX engineering tool.
        cp "$root/tests/data/knx_export/group-addresses-three-levels.csv" "$dir/group-addresses.csv"
        shoot knx-import 1600x1000
        shoot knx-import-password 1600x1000
        shoot inspect 1600x1000
        shoot inspect-diff 1600x1000
        rm -f "$dir/Tessera.xml" "$dir/TesseraWindows.ini" "$dir/group-addresses.csv"
    fi
    if [ "$model" = 6 ]; then
        cp "$root"/examples/canopen-demo/*.xml "$dir/PROJECTS/Demo plant/"
        printf '<Conf_Settings><lastproj><projectname>Demo plant</projectname></lastproj></Conf_Settings>' \
            >"$dir/Tessera.xml"
        for window in TFSet_SDO_Server_Access TFSet_SDO_Server_Access/2 TFSet_SDO_Client_Access \
            TFSet_SDO_Client_Access/2 TFSet_PDO_Access TFSet_PDO_Access/2; do
            shoot "$window" 1600x1000
        done
        shoot inspect
        rm -f "$dir/Tessera.xml"
    fi
    case "$model" in
    1|1001|3|1003)
        ip=""; doc_root="EtherNetIP_to_Modbus"; doc_file="ModbusM_SetAccess.xml"
        if [ "$model" = 3 ] || [ "$model" = 1003 ]; then
            ip='IP_Address="192.168.1.125" Port="502" '; doc_root="PROFINET_Master_to_Modbus_TCP_Master"
            doc_file="ModbusTCPM_SetAccess.xml"
        fi
        {
            printf '<%s><Modbus_Read>' "$doc_root"
            printf '<row Enable="Y" %sSlave_ID="1" Type="Holding Register" Address="0" NPoint="10" PollTime="1000" MaxError="3" Position="0" Bit="" Swap="N" Mnemonic="Boiler temperatures"/>' "$ip"
            printf '<row Enable="Y" %sSlave_ID="2" Type="Coil Status" Address="100" NPoint="16" PollTime="500" MaxError="3" Position="20" Bit="0" Swap="N" Mnemonic="Pump states"/>' "$ip"
            printf '<row Enable="N" %sSlave_ID="247" Type="Input Register" Address="30001" NPoint="125" PollTime="100000000" MaxError="100000000" Position="1189" Bit="" Swap="Y" Mnemonic=""/>' "$ip"
            printf '</Modbus_Read><Modbus_Write>'
            printf '<row Enable="Y" %sSlave_ID="1" Type="Holding Register" Address="40" NPoint="2" PollTime="0" OnChange="Y" OnCMD="N" MaxError="3" Position="300" Bit="" Swap="N" Mnemonic="Set points"/>' "$ip"
            printf '<row Enable="Y" %sSlave_ID="2" Type="Coil Status" Address="0" NPoint="1968" PollTime="60000" OnChange="N" OnCMD="Y" MaxError="0" Position="400" Bit="7" Swap="N" Mnemonic="Relays"/>' "$ip"
            printf '</Modbus_Write></%s>' "$doc_root"
        } >"$dir/PROJECTS/Demo plant/$doc_file"
        printf '<Conf_Settings><lastproj><projectname>Demo plant</projectname></lastproj></Conf_Settings>' \
            >"$dir/Tessera.xml"
        shoot setaccess 1600x1000
        shoot setaccess-write 1600x1000
        rm -f "$dir/Tessera.xml"
        ;;
    11|1011)
        printf '<Par_Gen><DMX_DMX>1</DMX_DMX><DMX_Num_Channels>24</DMX_Num_Channels></Par_Gen>' \
            >"$dir/PROJECTS/Demo plant/ParGen.xml"
        {
            printf '<DMX_Default_Values>'
            printf '<Row Default_Value="255" Mnemonic="Stage wash, red"/><Row Default_Value="128" Mnemonic="Stage wash, green"/>'
            printf '<Row Default_Value="0x40" Mnemonic="Stage wash, blue"/><Row Default_Value="0" Mnemonic=""/>'
            printf '</DMX_Default_Values>'
        } >"$dir/PROJECTS/Demo plant/DMX_Default_Values.xml"
        printf '<Conf_Settings><lastproj><projectname>Demo plant</projectname></lastproj></Conf_Settings>' \
            >"$dir/Tessera.xml"
        shoot dmx 1600x1000
        rm -f "$dir/Tessera.xml"
        ;;
    12|1012)
        shoot profinet
        ;;
    esac
    # The model's section windows, over a small sample project that the
    # program reopens as the remembered one.
    sample="$dir/PROJECTS/Demo plant"
    sections=""
    case "$model" in
    7)
        sections="dnet offset"
        printf '%s' '<DNET_Net><row ID="3" NB_IN="4" NB_OUT="2" Mnemonic="Drive hall A"/><row ID="5" NB_IN="0" NB_OUT="8" Mnemonic="Valve island"/><row ID="12" NB_IN="16" NB_OUT="16" Mnemonic="I/O block"/></DNET_Net>' \
            >"$sample/DNETM_Net.xml"
        printf '%s' '<Define_Offset><Nodo_DNET><ByteIN><row Offset="0" Mnemonic="Speed low"/><row Offset="1" Mnemonic="Speed high"/><row Offset="None" Mnemonic=""/><row Offset="7" Mnemonic="Status"/></ByteIN><ByteOUT><row Offset="100" Mnemonic="Set point"/><row Offset="101" Mnemonic=""/></ByteOUT></Nodo_DNET></Define_Offset>' \
            >"$sample/DNETM_DefOff.xml"
        ;;
    9)
        sections="j1939rx j1939tx"
        printf '%s' '<Receive_J1939><row DP="0" PGN="65262" SA="0" TP="N" TP_Start="" TP_NByte="" Delete="N" Mnemonic="Engine temperature"/><row DP="0" PGN="65226" SA="0" TP="Y" TP_Start="0" TP_NByte="40" Delete="Y" Mnemonic="Active faults"/></Receive_J1939>' \
            >"$sample/J1939_Rec_Frames.xml"
        printf '%s' '<Receive_J1939><row Priority="6" DP="0" PGN="0xFEF1" SA="33" TP_NByte="8" On_Request="N" On_Data_Change="Y" On_Timer="Y" SendTimer="100" Mnemonic="Vehicle speed"/></Receive_J1939>' \
            >"$sample/J1939_Send_Frames.xml"
        ;;
    esac
    # Each shipped language (first model only): the main window, the
    # communication settings and the KNX access table over the sample project.
    if [ "$model" = "${models%% *}" ] && [ -n "${LANGS-x}" ]; then
        printf '%s' '<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write><row Enable="Y" Source_Address="1.1.10" Destination_Address="1/2/3" APCI="Write" Priority="Low" Format="None" Extended="N" ReTest="N" On_Command="N" On_Change="Y" On_Timer="N" Poll_Time="1000" Position="0" Bit_Mode="No" Length="2" Mnemonic="Room temperature"/></KNX_in_Write></BACnet_to_KNX>' \
            >"$sample/KNX_SetAccess.xml"
        for language in ${LANGS:-Deutsch Italiano Français Español}; do
            printf '<Conf_Settings><lastproj><projectname>Demo plant</projectname></lastproj><lastlang><language>%s</language></lastlang></Conf_Settings>' \
                "$language" >"$dir/Tessera.xml"
            for window in main comm knx; do
                shoot_as "lang-$language-$window" "$window"
            done
        done
        rm -f "$dir/Tessera.xml" "$sample/KNX_SetAccess.xml"
    fi
    if [ -n "$sections" ]; then
        printf '%s' '<Conf_Settings><lastproj><projectname>Demo plant</projectname></lastproj></Conf_Settings>' >"$dir/Tessera.xml"
        for window in $sections; do
            shoot "$window" 1600x1000
        done
        rm -f "$dir/Tessera.xml"
    fi
done
