#!/usr/bin/env bash
# Builds everything, the fuzz targets included, with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang), runs the whole test suite, then each fuzz target for a bounded time from its committed corpus.
# Usage: scripts/test-memory.sh [build-folder] [fuzz-seconds-per-target]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-asan}"
seconds="${2:-120}"
export CCACHE_BASEDIR="$PWD"
# Debug info would otherwise tie each cache entry to the folder it was built in.
export CCACHE_NOHASHDIR=true
# Reports name files and lines, which the suppressions need too.
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-19
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$PWD/tests/ubsan-suppressions.txt external_symbolizer_path=$ASAN_SYMBOLIZER_PATH"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan-suppressions.txt"

cmake --preset memory -B "$build"
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j1

# New inputs the fuzzers find go to the build folder, never into the repository; a finding stops the
# script with its input saved next to them. Each target fuzzes on a core of its own when the machine has
# enough of them, so the stage takes the time of one target; otherwise they take turns.
fuzz() {
    local target=$1 corpus="$build/fuzz/corpus-$1"
    mkdir -p "$corpus"
    "$build/fuzz/$target-fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/fuzz/$target-" "$corpus" "tests/fuzz/corpus/$target" > "$build/fuzz/$target.log" 2>&1
}
targets=(state parameter audio-file user-room preset)
failed=()
if [ "$(nproc)" -gt "${#targets[@]}" ]; then
    pids=()
    for target in "${targets[@]}"; do
        fuzz "$target" &
        pids+=($!)
    done
    for i in "${!targets[@]}"; do
        wait "${pids[$i]}" || failed+=("${targets[$i]}")
    done
else
    for target in "${targets[@]}"; do
        fuzz "$target" || failed+=("$target")
    done
fi
for target in "${targets[@]}"; do
    echo "== fuzz target $target (log: $build/fuzz/$target.log)"
    tail -n 12 "$build/fuzz/$target.log"
done
if [ "${#failed[@]}" -gt 0 ]; then
    for target in "${failed[@]}"; do
        echo "== fuzz target $target stopped on a finding or an error:"
        grep -n -A 40 -E "ERROR|SUMMARY|deadly signal|Test unit written|No such file" "$build/fuzz/$target.log" | head -n 80 || true
    done
    exit 1
fi
