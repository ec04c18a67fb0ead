#!/usr/bin/env bash
# The audition callback's figures on JACK's dummy backend (48 kHz), started for the run and stopped
# after it: allocations on the audio thread and the callback's cost beyond the plugins, over 10 s
# of playback with empty slots and with two wire fixtures at 512 frames; then at 256 frames, and
# 60 s with the two wires hosted apart, the blocks that missed their deadline.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESTRIG_BUILD_BENCH=ON >/dev/null
cmake --build build --parallel "$(nproc)" --target TESTRIG testrig_fixtures testrig_audition_measure
tests/support/with-jackd.sh build/bench/testrig_audition_measure build/fixtures/TestrigFixture.vst3
TESTRIG_JACK_PERIOD=256 tests/support/with-jackd.sh build/bench/testrig_audition_measure build/fixtures/TestrigFixture.vst3 build/TESTRIG
