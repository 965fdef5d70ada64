#!/usr/bin/env bash
# Whole-run scaling benchmark: N pedestrians at 2 P/m2 in a square room with one 2 m exit
# (linked cells 2.2 m, dt 0.01 s, fps 1), for every N, every binary and every thread count.
#
# For each case it runs the scenario three times: for 1 step, for W warm-up steps and for W + S
# steps, and prints
#   setup [s]    wall time of the 1-step run (reading, placing, routers, grid, frame 0, 1 step)
#   step [us]    cost per pedestrian-step of moving pedestrians: the difference of the W + S and
#                the W step runs / (S * N). The crowd starts at rest; the W warm-up steps (1 s
#                by default, two relaxation times) set it walking, so the S measured steps are
#                steps of a walking crowd, and set-up and warm-up cancel out.
#   peak [MB]    largest resident set of the longest run
#   hash         first 12 hex digits of the longest run's trajectory file (equal: identical)
# then, per binary and thread count, the ratios between the sizes and the speed-up over the first
# thread count and, from that speed-up, the share of the step that ran on one thread (Amdahl:
# (p / speed-up - 1) / (p - 1) for -p p against -p 1); with -r, the ratio of every case to the same case of the previous build; with -x,
# the reference command's cost per agent-step beside ZEN's and their ratio.
#
# usage: bench/run_scale.sh [-b ZENSIM]... [-r PREVIOUS] [-x COMMAND] [-n SIZES] [-p THREADS]
#                           [-s STEPS] [-w WARMUP] [-m MODEL] [-R ROUTER]
#   -b ZENSIM    simulator binary; repeat to time several builds side by side (default
#                build-rel/zensim, else build/zensim)
#   -r PREVIOUS  zensim of a previous build: timed like the others, and every case of the other
#                binaries is divided by its case ("vs previous": below 1 is faster)
#   -x COMMAND   a reference crowd library's benchmark, run like zensim: the placeholders {n},
#                {p} and {steps} are replaced by the agents, the threads and the steps to run
#                (e.g. -x '/opt/reference/bench {n} {p} {steps}'); it is timed for W and W + S steps
#                and gives a cost per agent-step and the ratio ZEN / reference. Nothing is fetched:
#                the command must be on this machine.
#   -n SIZES     numbers of pedestrians (default "1000 10000 100000 1000000")
#   -p THREADS   thread counts passed as -p (0: one per CPU this process may run on; default
#                "1 0"). On a shared machine use a modest count, or taskset.
#   -s STEPS     measured steps (at least 200); default 10,000,000 / N within 200 to 10,000
#   -w WARMUP    warm-up steps before the measured ones (default 100, at least 1)
#   -m MODEL     operational model of the initialisation file: gcfm (default) or
#                collision_free_speed (run at the same dt, so the step costs compare)
#   -R ROUTER    router of the crowd: local_shortest (default), global_shortest or quickest (the
#                routers' choices are a phase of every step)
# A Release build is the one to time:
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bins=()
previous=""
reference=""
sizes="1000 10000 100000 1000000"
threads="1 0"
steps=""
warmup=100
model=gcfm
router=local_shortest
usage() { sed -n '2,40p' "$0" >&2; exit 2; }
while getopts "b:r:x:n:p:s:w:m:R:" opt; do
    case $opt in
        b) bins+=("$OPTARG") ;;
        r) previous=$OPTARG ;;
        x) reference=$OPTARG ;;
        n) sizes=$OPTARG ;;
        p) threads=$OPTARG ;;
        s) steps=$OPTARG ;;
        w) warmup=$OPTARG ;;
        m) model=$OPTARG ;;
        R) router=$OPTARG ;;
        *) usage ;;
    esac
done
[ $OPTIND -gt $# ] || usage
for value in $sizes $threads ${steps:-1} $warmup; do
    [[ $value =~ ^[0-9]+$ ]] || { echo "ERROR: '$value' is not a whole number" >&2; exit 1; }
done
[ -n "$sizes" ] && [ -n "$threads" ] || { echo "ERROR: no sizes or no thread counts" >&2; exit 1; }
case $router in
    local_shortest|global_shortest|quickest) ;;
    *) echo "ERROR: unknown router '$router' (local_shortest, global_shortest or quickest)" >&2; exit 1 ;;
esac
[ "$warmup" -ge 1 ] || { echo "ERROR: the warm-up needs at least 1 step" >&2; exit 1; }
if [ -n "$steps" ] && [ "$steps" -lt 200 ]; then
    echo "ERROR: at least 200 measured steps (-s $steps)" >&2
    exit 1
fi
if [ ${#bins[@]} -eq 0 ]; then
    for candidate in "$root/build-rel/zensim" "$root/build/zensim"; do
        if [ -x "$candidate" ]; then bins+=("$candidate"); break; fi
    done
fi
if [ ${#bins[@]} -eq 0 ]; then
    echo "ERROR: no zensim binary found; build one or pass -b" >&2
    exit 1
fi
# The previous build, when given, is build 0: the reference of the "vs previous" ratios.
[ -n "$previous" ] && bins=("$previous" "${bins[@]}")
for i in "${!bins[@]}"; do
    b=${bins[$i]}
    if [ ! -x "$b" ] || [ -d "$b" ]; then echo "ERROR: $b is not an executable" >&2; exit 1; fi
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
    # Router 1, the local shortest path, is every pedestrian's by default; another one is given
    # to all of them as router 2.
    local group="" second=""
    if [ "$router" != local_shortest ]; then
        group="<groups><dist id=\"1\"><trip>-1</trip><goal>-1</goal><router>2</router><members>1-$n</members></dist></groups>"
        second="<router id=\"2\" method=\"$router\"/>"
    fi
    cat > "$dir/persons.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<persons>
  <header><number>$n</number></header>
  <distribution>
    <dist room_caption="square" number="$n"/>
  </distribution>
  $group
  <routers>
    <router id="1" method="local_shortest"/>
    $second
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

# Runs the command "$@" in folder $1; prints "wall_seconds peak_kB status".
timed() {
    local dir=$1 status=0 start end
    shift
    start=$(date +%s.%N)
    (cd "$dir" && /usr/bin/time -f "%M" -o time.txt "$@" > /dev/null 2> stderr.txt) || status=$?
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" -v m="$(tail -1 "$dir/time.txt")" -v st="$status" \
        'BEGIN { printf "%.3f %s %s\n", e - s, m, st }'
}

# zensim $1 on folder $2 for $3 steps with -p $4.
run_zen() {
    local tmax
    tmax=$(awk -v s="$3" 'BEGIN { printf "%.2f", 0.01 * s }')
    rm -f "$2/trajectories.xml"
    timed "$2" "$1" -q ini.xml -t "$tmax" -p "$4"
}

# The reference command for n agents ($2), $3 threads and $4 steps, run in folder $1.
run_reference() {
    local command=${reference//\{n\}/$2}
    command=${command//\{p\}/$3}
    command=${command//\{steps\}/$4}
    timed "$1" bash -c "$command"
}

# Fails with the case's standard error when a run did not end with status 0.
check() {
    if [ "$1" != 0 ]; then
        echo "ERROR: $2 ended with status $1 on N = $3" >&2
        cat "$4/stderr.txt" >&2
        exit 1
    fi
}

echo "model: $model, router: $router"
printf "%-8s %-6s %-8s %10s %10s %10s  %-12s %s\n" N build threads "setup [s]" "step [us]" \
    "peak [MB]" hash binary
results=$work/results.txt
: > "$results"
for n in $sizes; do
    dir=$work/n$n
    make_scenario "$n" "$dir"
    s=${steps:-$(( 10000000 / n ))}
    [ "$s" -lt 200 ] && s=200
    [ -z "$steps" ] && [ "$s" -gt 10000 ] && s=10000
    for bi in "${!bins[@]}"; do
        for p in $threads; do
            read -r w0 m0 st0 <<< "$(run_zen "${bins[$bi]}" "$dir" 1 "$p")"
            check "$st0" "${bins[$bi]}" "$n" "$dir"
            read -r w1 m1 st1 <<< "$(run_zen "${bins[$bi]}" "$dir" "$warmup" "$p")"
            check "$st1" "${bins[$bi]}" "$n" "$dir"
            read -r w2 m2 st2 <<< "$(run_zen "${bins[$bi]}" "$dir" $(( warmup + s )) "$p")"
            check "$st2" "${bins[$bi]}" "$n" "$dir"
            hash=$(sha256sum "$dir/trajectories.xml" | cut -c1-12)
            step=$(awk -v a="$w1" -v b="$w2" -v s="$s" -v n="$n" \
                'BEGIN { printf "%.3f", (b - a) / (s * n) * 1e6 }')
            peak=$(awk -v m="$m2" 'BEGIN { printf "%.1f", m / 1024 }')
            printf "%-8s %-6s %-8s %10s %10s %10s  %-12s %s\n" "$n" "$bi" "$p" "$w0" "$step" \
                "$peak" "$hash" "${bins[$bi]}"
            echo "$n $bi $p $w0 $step $peak $hash" >> "$results"
        done
    done
    if [ -n "$reference" ]; then
        for p in $threads; do
            read -r w1 m1 st1 <<< "$(run_reference "$dir" "$n" "$p" "$warmup")"
            check "$st1" "the reference command" "$n" "$dir"
            read -r w2 m2 st2 <<< "$(run_reference "$dir" "$n" "$p" $(( warmup + s )))"
            check "$st2" "the reference command" "$n" "$dir"
            step=$(awk -v a="$w1" -v b="$w2" -v s="$s" -v n="$n" \
                'BEGIN { printf "%.3f", (b - a) / (s * n) * 1e6 }')
            peak=$(awk -v m="$m2" 'BEGIN { printf "%.1f", m / 1024 }')
            printf "%-8s %-6s %-8s %10s %10s %10s  %-12s %s\n" "$n" ref "$p" - "$step" "$peak" \
                - "$reference"
            echo "$n ref $p - $step $peak -" >> "$results"
        done
    fi
done

echo
echo "Ratios (build, threads: step at the largest N / step at the smallest N; setup at the"
echo "largest N / setup at the next smaller N; speed-up of each thread count over the first):"
awk -v sizes="$sizes" -v threads="$threads" -v previous="${previous:+1}" '
    # a / b with two decimals, or n/a when b is not positive (a run too short to time).
    function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "n/a" }
    $2 == "ref" { ref[$1, $3] = $5; hasRef = 1; next }
    { setup[$1, $2, $3] = $4; step[$1, $2, $3] = $5; if ($2 + 1 > nb) nb = $2 + 1 }
    END {
        ns = split(sizes, N, " "); nt = split(threads, T, " ")
        for (b = 0; b < nb; b++) {
            for (t = 1; t <= nt; t++) {
                line = sprintf("build %d, -p %s: step %s/%s = %s", b, T[t], N[ns], N[1],
                               ratio(step[N[ns], b, T[t]], step[N[1], b, T[t]]))
                if (ns > 1)
                    line = line sprintf("; setup %s/%s = %s", N[ns], N[ns - 1],
                                        ratio(setup[N[ns], b, T[t]], setup[N[ns - 1], b, T[t]]))
                print line
            }
            if (nt > 1)
                for (i = 1; i <= ns; i++) {
                    line = sprintf("build %d, N %s: speed-up over -p %s:", b, N[i], T[1])
                    for (t = 2; t <= nt; t++)
                        line = line sprintf(" -p %s %s", T[t],
                                            ratio(step[N[i], b, T[1]], step[N[i], b, T[t]]))
                    print line
                }
            # The share on one thread, from the speed-up of each thread count p over -p 1.
            if (nt > 1 && T[1] == 1)
                for (i = 1; i <= ns; i++)
                    for (t = 2; t <= nt; t++) {
                        p = T[t] + 0; s1 = step[N[i], b, T[1]]; sp = step[N[i], b, T[t]]
                        # n/a for -p 0 (a count not known here) and for a run too short to time.
                        share = p > 1 && s1 > 0 && sp > 0 ? sprintf("%.1f %%", 100 * (p * sp / s1 - 1) / (p - 1)) : "n/a"
                        printf "build %d, N %s: sequential share at -p %s: %s\n", b, N[i], T[t], share
                    }
        }
        # Every other build against build 0: the previous build with -r, else the first -b.
        name = previous ? "vs previous" : "vs build 0"
        for (b = 1; b < nb; b++)
            for (i = 1; i <= ns; i++)
                for (t = 1; t <= nt; t++)
                    printf "build %d %s, N %s, -p %s: step %s, setup %s\n", b, name, N[i], T[t],
                           ratio(step[N[i], b, T[t]], step[N[i], 0, T[t]]),
                           ratio(setup[N[i], b, T[t]], setup[N[i], 0, T[t]])
        if (hasRef)
            for (b = 0; b < nb; b++)
                for (i = 1; i <= ns; i++)
                    for (t = 1; t <= nt; t++)
                        printf "build %d / reference, N %s, -p %s: step %s\n", b, N[i], T[t],
                               ratio(step[N[i], b, T[t]], ref[N[i], T[t]])
    }' "$results"
