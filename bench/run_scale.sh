#!/usr/bin/env bash
# Whole-run scaling benchmark: N pedestrians at 2 P/m2 in a square room with one 2 m exit
# (linked cells 2.2 m, dt 0.01 s, fps 1), for every N, every binary and every thread count.
#
# For each case it runs the scenario twice, for 1 step and for 1 + S steps, and prints
#   setup [s]    wall time of the 1-step run (reading, placing, routers, grid, frame 0, 1 step)
#   step [us]    cost per pedestrian-step: the difference of the two wall times / (S * N)
#   peak [MB]    largest resident set of the longer run
#   hash         first 12 hex digits of the longer run's trajectory file (equal hashes: identical)
# and, per binary, the ratios the targets are stated in (step at the largest N / step at the
# smallest, setup at the largest N / setup at the next smaller), and per N the ratio of each
# binary's single-thread step to the first binary's.
#
# usage: bench/run_scale.sh [-b ZENSIM]... [-n "1000 10000 100000"] [-p "1 0"] [-s STEPS] [-m MODEL]
#   -b ZENSIM  simulator binary; repeat to compare builds side by side (default build-rel/zensim,
#              else build/zensim). The first one is the reference of the ratios.
#   -n LIST    numbers of pedestrians (default "1000 10000 100000")
#   -p LIST    thread counts passed as -p (0: every core; default "1 0"); a binary that only
#              reports -p gives the same time for each
#   -s STEPS   steps of the difference run; default 2,000,000 / N, at least 20
#   -m MODEL   operational model of the initialisation file: gcfm (default) or
#              collision_free_speed (run at the same dt, so the step costs compare)
# A Release build is the one to time:
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bins=()
sizes="1000 10000 100000"
threads="1 0"
steps=""
model=gcfm
while getopts "b:n:p:s:m:" opt; do
    case $opt in
        b) bins+=("$OPTARG") ;;
        n) sizes=$OPTARG ;;
        p) threads=$OPTARG ;;
        s) steps=$OPTARG ;;
        m) model=$OPTARG ;;
        *) sed -n '2,24p' "$0" >&2; exit 2 ;;
    esac
done
if [ ${#bins[@]} -eq 0 ]; then
    for candidate in "$root/build-rel/zensim" "$root/build/zensim"; do
        if [ -x "$candidate" ]; then bins+=("$candidate"); break; fi
    done
fi
if [ ${#bins[@]} -eq 0 ]; then
    echo "ERROR: no zensim binary found; build one or pass -b" >&2
    exit 1
fi
for i in "${!bins[@]}"; do
    b=${bins[$i]}
    if [ ! -x "$b" ]; then echo "ERROR: $b is not an executable" >&2; exit 1; fi
    bins[$i]=$(cd "$(dirname "$b")" && pwd)/$(basename "$b")
done
if [ ! -x /usr/bin/time ]; then
    echo "ERROR: /usr/bin/time (Debian package time) is needed for the peak memory" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes the scenario for n pedestrians into folder $2: a square of side sqrt(n / 2) metres.
make_scenario() {
    local n=$1 dir=$2
    mkdir -p "$dir"
    local side lo hi
    side=$(awk -v n="$n" 'BEGIN { printf "%.3f", sqrt(n / 2.0) }')
    lo=$(awk -v s="$side" 'BEGIN { printf "%.3f", s / 2 - 1 }')
    hi=$(awk -v s="$side" 'BEGIN { printf "%.3f", s / 2 + 1 }')
    cat > "$dir/geo.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<geometry version="0.5" caption="square">
  <rooms>
    <room id="0" caption="square">
      <subroom id="0" class="subroom">
        <polygon>
          <vertex px="$side" py="$hi"/>
          <vertex px="$side" py="$side"/>
          <vertex px="0" py="$side"/>
          <vertex px="0" py="0"/>
          <vertex px="$side" py="0"/>
          <vertex px="$side" py="$lo"/>
        </polygon>
      </subroom>
    </room>
  </rooms>
  <transitions>
    <transition id="0" caption="exit" room1_id="0" subroom1_id="0" room2_id="-1" subroom2_id="-1">
      <vertex px="$side" py="$lo"/>
      <vertex px="$side" py="$hi"/>
    </transition>
  </transitions>
</geometry>
EOF
    cat > "$dir/persons.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<persons>
  <header><number>$n</number></header>
  <distribution>
    <dist room_caption="square" number="$n"/>
  </distribution>
  <routers>
    <router id="1" method="local_shortest"/>
  </routers>
</persons>
EOF
    cat > "$dir/ini.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<ZENgcfm>
  <seed>1234</seed>
  <geometry>geo.xml</geometry>
  <person>persons.xml</person>
  <trajectories format="xml-plain" fps="1">
    <file location="trajectories.xml"/>
  </trajectories>
  <parameters>
    <model>$model</model>
    <tmax unit="s">1</tmax>
    <solver>euler</solver>
    <stepsize>0.01</stepsize>
    <exitCrossingStrategy>3</exitCrossingStrategy>
    <linkedcells enabled="true" cell_size="2.2"/>
  </parameters>
</ZENgcfm>
EOF
}

# Runs binary $1 on folder $2 with tmax $3 and -p $4; prints "wall_seconds peak_kB status".
run_once() {
    local bin=$1 dir=$2 tmax=$3 p=$4 status=0 start end
    rm -f "$dir/trajectories.xml"
    start=$(date +%s.%N)
    (cd "$dir" && /usr/bin/time -f "%M" -o time.txt \
        "$bin" -q ini.xml -t "$tmax" -p "$p" > /dev/null 2> stderr.txt) || status=$?
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" -v m="$(tail -1 "$dir/time.txt")" -v st="$status" \
        'BEGIN { printf "%.3f %s %s\n", e - s, m, st }'
}

echo "model: $model"
printf "%-8s %-6s %-8s %10s %10s %10s  %-12s %s\n" N build threads "setup [s]" "step [us]" \
    "peak [MB]" hash binary
results=$work/results.txt
: > "$results"
for n in $sizes; do
    dir=$work/n$n
    make_scenario "$n" "$dir"
    s=${steps:-$(( 2000000 / n ))}
    [ "$s" -lt 20 ] && s=20
    short=0.01
    long=$(awk -v s="$s" 'BEGIN { printf "%.2f", 0.01 * (s + 1) }')
    for bi in "${!bins[@]}"; do
        for p in $threads; do
            read -r w1 m1 st1 <<< "$(run_once "${bins[$bi]}" "$dir" "$short" "$p")"
            read -r w2 m2 st2 <<< "$(run_once "${bins[$bi]}" "$dir" "$long" "$p")"
            if [ "$st1" != 0 ] || [ "$st2" != 0 ]; then
                echo "ERROR: ${bins[$bi]} ended with status $st1 / $st2 on N = $n" >&2
                cat "$dir/stderr.txt" >&2
                exit 1
            fi
            hash=$(sha256sum "$dir/trajectories.xml" | cut -c1-12)
            step=$(awk -v a="$w1" -v b="$w2" -v s="$s" -v n="$n" \
                'BEGIN { printf "%.3f", (b - a) / (s * n) * 1e6 }')
            peak=$(awk -v m="$m2" 'BEGIN { printf "%.1f", m / 1024 }')
            printf "%-8s %-6s %-8s %10s %10s %10s  %-12s %s\n" "$n" "$bi" "$p" "$w1" "$step" \
                "$peak" "$hash" "${bins[$bi]}"
            echo "$n $bi $p $w1 $step $peak $hash" >> "$results"
        done
    done
done

echo
echo "Ratios (build, threads: step at the largest N / step at the smallest N; setup at the"
echo "largest N / setup at the next smaller N; speed-up of each thread count over the first):"
awk -v sizes="$sizes" -v threads="$threads" '
    { setup[$1, $2, $3] = $4; step[$1, $2, $3] = $5; if ($2 + 1 > nb) nb = $2 + 1 }
    END {
        ns = split(sizes, N, " "); nt = split(threads, T, " ")
        for (b = 0; b < nb; b++) {
            for (t = 1; t <= nt; t++) {
                first = step[N[1], b, T[t]]; last = step[N[ns], b, T[t]]
                line = sprintf("build %d, -p %s: step %s/%s = %.2f", b, T[t], N[ns], N[1],
                               first > 0 ? last / first : 0)
                if (ns > 1 && setup[N[ns - 1], b, T[t]] > 0)
                    line = line sprintf("; setup %s/%s = %.2f", N[ns], N[ns - 1],
                                        setup[N[ns], b, T[t]] / setup[N[ns - 1], b, T[t]])
                print line
            }
            for (i = 1; i <= ns; i++) {
                line = sprintf("build %d, N %s: speed-up over -p %s:", b, N[i], T[1])
                for (t = 2; t <= nt; t++)
                    if (step[N[i], b, T[t]] > 0)
                        line = line sprintf(" -p %s %.2f", T[t],
                                            step[N[i], b, T[1]] / step[N[i], b, T[t]])
                if (nt > 1) print line
            }
        }
        for (b = 1; b < nb; b++)
            for (i = 1; i <= ns; i++)
                if (step[N[i], 0, T[1]] > 0)
                    printf "build %d / build 0, N %s, -p %s: step %.2f, setup %.2f\n", b, N[i],
                           T[1], step[N[i], b, T[1]] / step[N[i], 0, T[1]],
                           setup[N[i], b, T[1]] / setup[N[i], 0, T[1]]
    }' "$results"
