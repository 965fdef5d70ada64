#!/usr/bin/env bash
# Fuzzes the loaders with libFuzzer: builds the fuzz targets with clang into <build-dir>, then
# runs each target for <seconds>, seeded with the examples and the broken-file tables, in
# <jobs> parallel processes (-jobs/-workers, sharing one corpus). The corpus grows in
# <build-dir>/corpus/<kind>, the logs are in <build-dir>/logs/<kind>; a crash, hang or
# out-of-memory input is saved in <build-dir>/artifacts/<kind>/ and makes the script fail. A found input belongs in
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
    logs="$build/logs/$kind"
    rm -rf "$logs"
    mkdir -p "$logs"
    echo "== fuzz_$kind: ${seconds}s, $jobs process(es) =="
    # Each process writes its own log (fuzz-<n>.log in the folder it runs in); with one process
    # that is fuzz-0.log too. A crash, hang or out-of-memory input lands in the artifacts folder.
    rm -f "$artifacts"crash-* "$artifacts"timeout-* "$artifacts"oom-* "$artifacts"leak-*
    fuzzer=$(realpath "$build/tests/fuzz/fuzz_$kind")
    options=(-max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -dict="$PWD/tests/fuzz/xml.dict"
             -artifact_prefix="$(realpath "$artifacts")/" -print_final_stats=1)
    if [ "$jobs" -gt 1 ]; then
        corpusPath=$(realpath "$corpus")
        seedsPath=$(realpath "$seeds")
        (cd "$logs" && "$fuzzer" -jobs="$jobs" -workers="$jobs" "${options[@]}" "$corpusPath" "$seedsPath" \
            >parent.log 2>&1) || true
    else
        "$fuzzer" "${options[@]}" "$corpus" "$seeds" >"$logs/fuzz-0.log" 2>&1 || true
    fi
    runs=0
    for log in "$logs"/fuzz-*.log; do
        n=$(grep -oE '^stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || true)
        [ -n "$n" ] || n=$( (grep -oE '^#[0-9]+' "$log" || true) | tail -1 | tr -d '#')
        runs=$((runs + ${n:-0}))
    done
    total=$((total + runs))
    found=$(ls "$artifacts" | grep -E '^(crash|timeout|oom|leak)-' || true)
    echo "fuzz_$kind: $runs executions, $(echo -n "$found" | grep -c . || true) failing input(s)"
    if [ -n "$found" ]; then
        failed=1
        grep -hE '^==[0-9]+==ERROR|^SUMMARY|Test unit written' "$logs"/fuzz-*.log | head -20 || true
    fi
done
echo "== all targets: $total executions =="
exit $failed
