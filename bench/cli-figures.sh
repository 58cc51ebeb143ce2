#!/bin/sh
# The whole program as a user runs it: melodrift-cli analyse of the generated melody, measured
# in processor seconds (user + system) and system calls per second of audio, and the peak
# memory of analysing a 60 s and a 10-minute melody (it must not grow with the length).
# Processor time and system calls do not depend on what else the machine is doing; the wall
# time does, so it is shown but not judged.
#
#   bench/cli-figures.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR holds melodrift-cli and bench/writeBenchWave (default: build-release in the
# repository, configured with -DCMAKE_BUILD_TYPE=Release). Each figure is the smallest of RUNS
# runs (default 3). Needs /usr/bin/time and strace.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-release}
runs=${2:-3}
cli=$build/melodrift-cli
writer=$build/bench/writeBenchWave
[ -x "$cli" ] && [ -x "$writer" ] || { echo "no melodrift-cli or bench/writeBenchWave in $build" >&2; exit 2; }
command -v strace >/dev/null || { echo "strace is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/melodrift-cli-figures.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
"$writer" "$work/melody60.wav" 60
"$writer" "$work/melody600.wav" 600

# One run of analyse on a wave: prints "user system wall peak_kB".
timed() {
    rm -rf "$work/shared" "$work/config"
    /usr/bin/time -f "%U %S %e %M" -o "$work/time" \
        "$cli" --shared "$work/shared" --config "$work/config" analyse "$1" >/dev/null
    cat "$work/time"
}

# The smallest processor time of the runs, with that run's other figures.
best() {
    i=0
    while [ "$i" -lt "$runs" ]; do
        timed "$1"
        i=$((i + 1))
    done | awk '{ cpu = $1 + $2; if (NR == 1 || cpu < best) { best = cpu; line = $0 } } END { print line }'
}

set -- $(best "$work/melody60.wav")
cpu=$(echo "$1 $2" | awk '{ printf "%.2f", $1 + $2 }')
echo "analyse, 60 s melody: $cpu s processor ($1 user, $2 system), $3 s wall, peak $(($4 / 1024)) MB"
echo "  processor seconds per second of audio: $(echo "$cpu" | awk '{ printf "%.4f", $1 / 60 }') (target 0.02 at most)"

rm -rf "$work/shared" "$work/config"
strace -f -c -o "$work/strace" "$cli" --shared "$work/shared" --config "$work/config" analyse "$work/melody60.wav" >/dev/null
calls=$(awk '$NF == "total" { print $4 }' "$work/strace")
echo "  system calls: $calls, $(echo "$calls" | awk '{ printf "%.0f", $1 / 60 }') per second of audio (target 1,000 at most)"

set -- $(best "$work/melody600.wav")
cpu=$(echo "$1 $2" | awk '{ printf "%.2f", $1 + $2 }')
echo "analyse, 10-minute melody: $cpu s processor, $3 s wall, peak $(($4 / 1024)) MB (target 250 MB at most)"
