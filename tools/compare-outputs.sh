#!/bin/sh
# Shows that a change to the engine leaves every result as it was: records what melodrift-cli
# writes for a set of wave files (analyse's FT, notes and pitch tables and its printout; open's
# MIDI file, wave, notes table and printout; and the working files an opening leaves: CS.fw,
# CS.ft, CS.fi, CS.ft+, CS.fi+), then compares two such records byte for byte.
#
#   tools/compare-outputs.sh record BUILD_DIR OUT_DIR [WAVE...]
#   tools/compare-outputs.sh compare OLD_DIR NEW_DIR
#
# record runs BUILD_DIR/melodrift-cli on each WAVE (default: the demo recording of BUILD_DIR
# and every wave of the development corpus in $MELODRIFT_CORPUS, default
# $TMPDIR/melodrift-dev-corpus) with the default settings; the demo is also analysed with each
# pitch range, enhanced pitch accuracy and boosted speed. compare lists every file that differs
# or is missing on either side and exits with 1 when there is one.
#
# To check a change: record with a build of the old code, record with the new build, compare.
set -eu

usage() {
    echo "usage: $0 record BUILD_DIR OUT_DIR [WAVE...] | compare OLD_DIR NEW_DIR" >&2
    exit 2
}

record() {
    build=$1
    out=$2
    shift 2
    cli=$build/melodrift-cli
    [ -x "$cli" ] || { echo "no melodrift-cli in $build" >&2; exit 2; }
    if [ $# -eq 0 ]; then
        corpus=${MELODRIFT_CORPUS:-${TMPDIR:-/tmp}/melodrift-dev-corpus}
        set -- "$build/demo/demo-melody.wav"
        [ -d "$corpus" ] && set -- "$@" $(find "$corpus" -name '*.wav' | sort)
    fi
    mkdir -p "$out"
    work=$(mktemp -d "${TMPDIR:-/tmp}/melodrift-compare.XXXXXX")
    trap 'rm -rf "$work"' EXIT INT TERM
    for wave in "$@"; do
        [ -f "$wave" ] || { echo "no such wave: $wave" >&2; exit 2; }
        name=$(basename "$wave" .wav)
        dir=$out/$name
        rm -rf "$dir"
        mkdir -p "$dir"
        variants=default
        [ "$name" = demo-melody ] && variants="default range0 range2 enhanced boost"
        for variant in $variants; do
            case $variant in
                default) options= ;;
                range0) options="--pitch-range 0" ;;
                range2) options="--pitch-range 2" ;;
                enhanced) options=--enhanced ;;
                boost) options=--boost ;;
            esac
            # A private shared folder and configuration: the default settings, whatever the user's are.
            rm -rf "$work/shared" "$work/config"
            # shellcheck disable=SC2086
            "$cli" --shared "$work/shared" --config "$work/config" analyse "$wave" $options \
                --ft-csv "$dir/$variant.ft.csv" --notes-csv "$dir/$variant.notes.csv" \
                --pitch-csv "$dir/$variant.pitch.csv" >"$dir/$variant.analyse.txt" 2>&1 ||
                echo "exit $?" >>"$dir/$variant.analyse.txt"
        done
        rm -rf "$work/shared" "$work/config"
        "$cli" --shared "$work/shared" --config "$work/config" open "$wave" \
            --midi "$dir/open.mid" --wave "$dir/open.wav" --notes-csv "$dir/open.notes.csv" \
            >"$dir/open.txt" 2>&1 || echo "exit $?" >>"$dir/open.txt"
        # The working files as an opening leaves them (run keeps them at exit when asked).
        rm -rf "$work/shared" "$work/config"
        "$cli" --shared "$work/shared" --config "$work/config" --keep-working-files run "$wave" \
            -e "print-notes" >"$dir/run.txt" 2>&1 || echo "exit $?" >>"$dir/run.txt"
        for file in CS.fw CS.ft CS.fi CS.ft+ CS.fi+; do
            [ -f "$work/shared/Torvellan Shared/$file" ] && cp "$work/shared/Torvellan Shared/$file" "$dir/$file"
        done
        # The printouts name the wave and the processor time; the record must depend on neither.
        sed -i "s|$wave|IN.wav|g; s|$dir/|OUT/|g; /^Processor time:/d" "$dir"/*.txt
        echo "recorded $name"
    done
}

compare() {
    old=$1
    new=$2
    differ=0
    for file in $( (cd "$old" && find . -type f; cd "$new" && find . -type f) | sort -u); do
        if [ ! -f "$old/$file" ] || [ ! -f "$new/$file" ]; then
            echo "only on one side: $file"
            differ=1
        elif ! cmp -s "$old/$file" "$new/$file"; then
            echo "differs: $file"
            differ=1
        fi
    done
    count=$(cd "$old" && find . -type f | wc -l)
    [ $differ -eq 0 ] && echo "all $count files are the same"
    return $differ
}

[ $# -ge 1 ] || usage
command=$1
shift
case $command in
    record) [ $# -ge 2 ] || usage; record "$@" ;;
    compare) [ $# -eq 2 ] || usage; compare "$@" ;;
    *) usage ;;
esac
