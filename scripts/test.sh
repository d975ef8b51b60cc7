#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, so the fuzz harnesses build too) and runs
# every test, including a short run of each fuzz harness; then the threaded
# targets under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# Every include goes from a folder to its own or a lower floor, with no cycle.
python3 scripts/check-layers.py

# g++ warns where clang does not (-Wformat-truncation, for one, which needs the
# optimiser's value ranges): the core libraries once more with g++ in release
# mode, warnings as errors, through the command-line tool, which links every
# one of them. No tests, no sanitizers, so it costs a few minutes the first
# time and seconds after that. -Wrestrict is left out: g++ 12 gives it falsely
# for std::string's operator+ once inlined (GCC bug 105329).
cmake -S . -B build-gcc-warnings -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS=-Wno-restrict -DTESSERA_WERROR=ON -DTESSERA_BUILD_GUI=OFF -DTESSERA_BUILD_TESTS=OFF -DTESSERA_BUILD_BENCH=OFF >/dev/null
cmake --build build-gcc-warnings --target tessera-cli

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ -DTESSERA_SANITIZE=ON -DTESSERA_WERROR=ON >/dev/null
cmake --build build-test
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-test --output-on-failure -j"$(nproc)" "$@"

# The threaded parts (scan engine, UDP endpoint, the cancellable HTTP request,
# the reaping of programs left running) once more under ThreadSanitizer: a
# second build of just their test programs, without Qt.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DTESSERA_TSAN=ON -DTESSERA_WERROR=ON -DTESSERA_BUILD_GUI=OFF -DTESSERA_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan --target tessera_mbus_tests tessera_platform_tests tessera_update_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build-tsan/bin/tessera_mbus_tests --gtest_filter='ScanEngine*:ScanEngineWireless*:WirelessTelegram*:LinkLayer*:ScanProbe*:SerialFrames*:SerialScan*:ScanReadout*:MeterWatchSim*'
build-tsan/bin/tessera_platform_tests --gtest_filter='UdpSocket*:Ipv4Text*:HttpGet.Stop*:Process.*:SerialLine*'
build-tsan/bin/tessera_update_tests --gtest_filter='StubProgramTest.*:PingTest.*'

