#!/usr/bin/env bash
# Whole-run timing of the 2,000-pedestrian large room (or of another scenario folder).
# Runs a copy of the scenario in a temporary folder, so the repository stays clean, and prints
# the wall time of the run and the hashes of its outputs (the log with the two lines that carry
# the measured execution time left out, and the trajectory file): two builds that give the same
# hashes for the same scenario produced byte-identical results.
#
# usage: bench/run_largeroom.sh [-b ZENSIM] [-t TMAX] [-p THREADS] [-k] [SCENARIO_DIR]
#   -b ZENSIM  simulator binary (default: build-rel/zensim, else build/zensim)
#   -t TMAX    replace the maximal simulated time of the initialisation file (seconds)
#   -p THREADS threads of the force step (-p of zensim; 0: every core); every count gives the
#              same trajectory hash (the log names the count in its summary)
#   -k         keep the temporary folder with the outputs (its name is printed)
#   SCENARIO_DIR  folder with ini.xml and the files it names (default: bench/largeroom)
# A Release build is the one to time:
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=""
tmax=""
keep=0
threads=""
while getopts "b:t:p:k" opt; do
    case $opt in
        b) bin=$OPTARG ;;
        t) tmax=$OPTARG ;;
        p) threads=$OPTARG ;;
        k) keep=1 ;;
        *) sed -n '2,16p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
scenario=${1:-$root/bench/largeroom}

if [ -z "$bin" ]; then
    for candidate in "$root/build-rel/zensim" "$root/build/zensim"; do
        if [ -x "$candidate" ]; then bin=$candidate; break; fi
    done
fi
if [ -z "$bin" ] || [ ! -x "$bin" ]; then
    echo "ERROR: no zensim binary found; build one or pass -b" >&2
    exit 1
fi
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")

work=$(mktemp -d)
cp -r "$scenario"/. "$work"/
rm -f "$work/trajectories.xml"
if [ -n "$tmax" ]; then
    sed -i -E "s#<tmax([^>]*)>[^<]*</tmax>#<tmax\1>$tmax</tmax>#" "$work/ini.xml"
fi

start=$(date +%s.%N)
status=0
(cd "$work" && "$bin" -q ini.xml ${threads:+-p "$threads"} > stdout.txt 2> stderr.txt) || status=$?
end=$(date +%s.%N)

echo "scenario : $scenario${tmax:+ (tmax $tmax s)}${threads:+ (-p $threads)}"
echo "binary   : $bin"
echo "status   : $status"
awk -v s="$start" -v e="$end" 'BEGIN { printf "wall time: %.2f s\n", e - s }'
grep -v -e '^Exec Time \[s\]' -e '^Real Time Factor' "$work/stdout.txt" \
    | sha256sum | awk '{ print "log hash : " $1 }'
for f in "$work"/*.xml; do
    case $(basename "$f") in
        trajectories*) sha256sum "$f" | awk -v n="$(basename "$f")" '{ print "out hash : " $1 "  " n }' ;;
    esac
done
if [ "$keep" -eq 1 ]; then
    echo "outputs  : $work"
else
    rm -rf "$work"
fi
