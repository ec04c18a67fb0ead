#!/usr/bin/env bash
# How near its floor each headless run is: for the wire fixture (VST3), the LV2 wire fixture, x42
# balance (an LV2 wire) and ZamVerb, each mode's time as a ratio to --list-params of the same
# plugin (the cost of starting and loading it); the LV2 wire's --list-params against the VST3
# wire's, once its probe is kept; and --version against a minimal JUCE program built from the
# same modules. Whole processes taking turns (bench/paired.py), medians of RUNS (default 5), with
# page faults and peak memory of the timed command.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESTRIG_BUILD_BENCH=ON >/dev/null
cmake --build build --parallel "$(nproc)" --target TESTRIG testrig_fixtures testrig_minimal_console

runs="${RUNS:-5}"
t=build/TESTRIG
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# One line per pair: the label, then the median A/B wall ratio, A's median wall, faults and peak.
pair() {
    local label="$1" vs="$2"
    shift 2
    # A mode's verdict may end it with status 1 or 2: only the figures matter here.
    bench/paired.py -n "$runs" --warmup 1 --vs "$vs" -- "$@" > "$out" 2>/dev/null || true
    awk -v label="$label" '
        $1 == "A/B" && $2 == "wall" { ratio = $4 }
        $1 == "A" && $2 == "wall" { wall = $4 }
        $1 == "A" && $2 == "faults" { faults = $4 }
        $1 == "A" && $2 == "peak" { peak = $5 }
        END { printf "%-34s %7.2fx %9.3f s %9d %9.1f MiB\n", label, ratio, wall, faults, peak }' "$out"
}

printf "%-34s %8s %11s %9s %13s\n" "run / its floor" "ratio" "wall" "faults" "peak"
pair "--version / minimal JUCE" "build/bench/testrig_minimal_console" "$t" --version

wire=build/fixtures/TestrigFixture.vst3
lv2wire=build/fixtures/TestrigLv2Wire.lv2
pair "--list-params LV2 / VST3 wire" "$t --list-params $wire" "$t" --list-params "$lv2wire"

for plugin in "$wire" "$lv2wire" http://gareus.org/oss/lv2/balance /usr/lib/vst3/ZamVerb.vst3; do
    echo "=== $plugin: mode / --list-params"
    for mode in --bench --bench-curve --bench-thd --bench-imd --bench-dyn --bench-perf --bench-checks --bench-null --bench-checkup; do
        args=("$plugin")
        [ "$mode" = --bench-null ] && args+=("$plugin")
        pair "$mode" "$t --list-params $plugin" "$t" "$mode" "${args[@]}"
    done
done
