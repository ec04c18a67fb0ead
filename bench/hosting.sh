#!/usr/bin/env bash
# Plugins hosted apart (as the window hosts them) against --in-process:
# - one block's round trip through the host process (512 samples, stereo, beyond the plugin's own
#   processing) and PERF's cost per sample both ways, on the wire fixture and three Zam plugins;
# - the window's MEASURE on CURVE and HARMONICS and its CHECKUP on the wire fixture and ZamVerb:
#   ratios of whole-process times (bench/paired.py), apart / in-process, of whole runs and of
#   their presses alone.
# PERF is compared over fresh instances (see TrHostRoundTrip.cpp).
# Runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESTRIG_BUILD_BENCH=ON >/dev/null
cmake --build build --parallel "$(nproc)" --target TESTRIG testrig_fixtures testrig_window_measure testrig_host_roundtrip

echo "=== block round trip and PERF"
build/bench/testrig_host_roundtrip build/TESTRIG build/fixtures/TestrigFixture.vst3 \
    /usr/lib/vst3/ZamCompX2.vst3 /usr/lib/vst3/ZamEQ2.vst3 /usr/lib/vst3/ZamTube.vst3 2>/dev/null

# MEASURE is the press, not the start (a host process and its plugin load once per slot): each
# case is timed with its presses and with none, and the presses alone are the difference of the
# medians. Presses per run: enough that the difference stands well above the spread.
W=build/fixtures/TestrigFixture.vst3 Z=/usr/lib/vst3/ZamVerb.vst3
runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT
wall() { awk -v who="$1" '$1 == who && $2 == "wall" { print $5 }' "$runs/$2"; }
for case in "$W curve 41" "$W harmonics 41" "$W checkup 41" "$Z curve 5" "$Z harmonics 15" "$Z checkup 3"; do
    read -r plugin tab repeat <<<"$case"
    for presses in "$repeat" 0; do
        echo "=== $tab on $(basename "$plugin"), $presses presses: apart / in-process"
        bench/paired.py -n 5 --warmup 1 \
            --vs "build/bench/testrig_window_measure --in-process --repeat $presses $tab $plugin" \
            -- build/bench/testrig_window_measure --host build/TESTRIG --repeat "$presses" "$tab" "$plugin" | tee "$runs/$presses"
    done
    echo "--- the presses alone (medians, with $repeat presses less none): apart / in-process" \
        "$(awk -v a1="$(wall A "$repeat")" -v a0="$(wall A 0)" -v b1="$(wall B "$repeat")" -v b0="$(wall B 0)" \
               'BEGIN { printf "%.3f s / %.3f s = %.3f", a1 - a0, b1 - b0, (a1 - a0) / (b1 - b0) }')"
done
