#!/usr/bin/env bash
# Fuzzes the loaders with libFuzzer: builds the fuzz targets with clang into <build-dir>, then
# runs each target for <seconds>, seeded with the examples and the broken-file tables, in
# <jobs> parallel processes. The corpus grows in <build-dir>/corpus/<kind>; a crash or hang
# is saved in <build-dir>/artifacts/<kind>/ and makes the script fail. A found input belongs in
# tests/fuzz/regression/<kind>/, where the ctest fuzz_replay_<kind> replays it.
#
#   bash tests/fuzz/run.sh [build-dir] [seconds] [jobs] [kind...]
#   (defaults: build-fuzz, 25, 1, all of ini geometry persons routing traffic)
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build-fuzz}
seconds=${2:-25}
jobs=${3:-1}
shift $(( $# < 3 ? $# : 3 ))
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(ini geometry persons routing traffic)

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZEN_FUZZ=ON -DZEN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target $(printf 'fuzz_%s ' "${kinds[@]}")

export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
total=0
for kind in "${kinds[@]}"; do
    corpus="$build/corpus/$kind"
    seeds="$build/seeds/$kind"
    artifacts="$build/artifacts/$kind/"
    mkdir -p "$corpus" "$seeds" "$artifacts"
    while read -r seed; do
        [ -n "$seed" ] && cp "$seed" "$seeds/$(echo "$seed" | tr '/' '_')"
    done <"$build/tests/fuzz/fuzz_$kind.seeds"
    cp tests/fuzz/regression/"$kind"/* "$seeds"/ 2>/dev/null || true
    log="$build/fuzz_$kind.log"
    parallel=()
    [ "$jobs" -gt 1 ] && parallel=(-fork="$jobs")
    echo "== fuzz_$kind: ${seconds}s, $jobs process(es) =="
    status=0
    "$build/tests/fuzz/fuzz_$kind" "${parallel[@]}" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -dict=tests/fuzz/xml.dict -artifact_prefix="$artifacts" -print_final_stats=1 \
        "$corpus" "$seeds" >"$log" 2>&1 || status=$?
    runs=$( (grep -oE '^stat::number_of_executed_units: *[0-9]+' "$log" || grep -oE '^#[0-9]+' "$log" || true) |
        tail -1 | grep -oE '[0-9]+$' || true)
    runs=${runs:-0}
    total=$((total + runs))
    echo "fuzz_$kind: $runs executions, status $status"
    if [ "$status" -ne 0 ]; then
        failed=1
        grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -20 || true
    fi
done
echo "== all targets: $total executions =="
exit $failed
