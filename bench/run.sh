#!/usr/bin/env bash
# Release build with the benchmarks, the benchmark run (JSON into build/bench.json), then
# the ratio table, the linearity check, the whole-process figures and the stop of a stalled
# command-line Create. The repetitions are interleaved at random, so a case and its floor
# share each round's machine state: on a loaded machine their ratio holds where the times
# themselves move.
set -euo pipefail
cd "$(dirname "$0")/.."

BENCH_BUILD=${BENCH_BUILD:-build-bench}
OUT_DIR=${OUT_DIR:-build}
REPETITIONS=${BENCH_REPETITIONS:-5}
# The machine may be shared: JOBS caps the build as the other make targets do.
JOBS=${JOBS:-$(nproc)}
PROCESS_RUNS=${PROCESS_RUNS:-20}

cmake -S . -B "$BENCH_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLINKWRIGHT_BENCH=ON \
    -DBUILD_TESTING=OFF
cmake --build "$BENCH_BUILD" -j "$JOBS" \
    --target linkwright-bench linkwright-startprobe linkwright-minimal-window \
    linkwright-controls-floor linkwright-cancel-latency linkwright-avatar-fetch \
    linkwright-create-floor linkwright

mkdir -p "$OUT_DIR"
"$BENCH_BUILD/bench/linkwright-bench" \
    --benchmark_repetitions="$REPETITIONS" --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true \
    --benchmark_out="$OUT_DIR/bench.json" --benchmark_out_format=json

python3 bench/report.py "$OUT_DIR/bench.json" \
    --probe "$BENCH_BUILD/bench/linkwright-startprobe" \
    --minimal "$BENCH_BUILD/bench/linkwright-minimal-window" \
    --controls "$BENCH_BUILD/bench/linkwright-controls-floor" \
    --runs "$PROCESS_RUNS" | tee "$OUT_DIR/bench-report.txt"

# The whole command-line Create beside its physical floor, as processes, and its growth:
# the plot in docs/ is always the last run's.
python3 bench/create_processes.py --program "$BENCH_BUILD/app/linkwright" \
    --floor "$BENCH_BUILD/bench/linkwright-create-floor" --runs "${CREATE_RUNS:-10}" \
    --json "$OUT_DIR/create.json" --plot docs/create-growth.png | tee -a "$OUT_DIR/bench-report.txt"

# Cancel latency at a private Xvfb, against the program's own answer to input when idle.
"$BENCH_BUILD/bench/linkwright-cancel-latency" "$BENCH_BUILD/app/linkwright" \
    "${CANCEL_ROUNDS:-15}" | tee -a "$OUT_DIR/bench-report.txt"
python3 bench/stop_latency.py "$BENCH_BUILD/app/linkwright" --runs "$PROCESS_RUNS" |
    tee -a "$OUT_DIR/bench-report.txt"
# The avatars: 60 blogs answered after 100 ms each, then 1,000 for the peak memory.
"$BENCH_BUILD/bench/linkwright-avatar-fetch" 60 0.1 | tee -a "$OUT_DIR/bench-report.txt"
"$BENCH_BUILD/bench/linkwright-avatar-fetch" 1000 0 | tee -a "$OUT_DIR/bench-report.txt"
"$BENCH_BUILD/bench/linkwright-avatar-fetch" 1000 0 photo | tee -a "$OUT_DIR/bench-report.txt"
