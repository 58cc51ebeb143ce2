#!/bin/sh
# The development yardstick of correction: for every correction case of the generated corpus
# (part c), one melodrift-cli script opens cNN.detuned.wav, selects every note, quantizes them
# in Wave mode (Note mode) and saves the corrected wave; the corpus' scorer then gives the error
# to the semitone grid, the spectral distance (LSD) of the corrected notes to the in-tune
# reference and that of the notes that were in tune. A click check compares, at each corrected
# note's ends, the sample step there with the largest step within 5 ms either side. The program
# is told nothing of which notes are off. Not a test and not part of the build.
#
#   tools/eval/run-correction.sh [EVAL_DEV_DIR] [BUILD_DIR]
#
# EVAL_DEV_DIR is the folder of make_corpus.py and score.py (default: ../shared/eval-dev beside
# the repository); run its setup.sh once beforehand. BUILD_DIR holds melodrift-cli (default:
# build-release in the repository). The corpus is generated once into $TMPDIR/melodrift-dev-corpus
# (MELODRIFT_CORPUS overrides it); results go to $TMPDIR/melodrift-correction
# (MELODRIFT_CORRECTION_OUT overrides it): cNN.wav, cNN.notes.csv, cNN.json (the scorer's
# figures) and summary.txt.
set -eu

eval_dir_arg=${1:-}
build_dir_arg=${2:-}
run_name=correction
out_override=${MELODRIFT_CORRECTION_OUT:-}
. "$(dirname "$0")/evalSetup.sh"

for case in "$corpus"/c/c*.json; do
    id=$(basename "$case" .json)
    rm -f "$out/$id.wav" "$out/$id.notes.csv" "$out/$id.json"
    # A private shared folder and configuration: the default settings, whatever the user's are.
    if ! "$cli" --shared "$work/shared" --config "$work/config" run "$corpus/c/$id.detuned.wav" -e \
            "mode wave; mode note; select-notes all; command quantize; save-wave $out/$id.wav; notes-csv $out/$id.notes.csv" \
            >"$work/$id.log" 2>&1; then
        echo "$id: the correction script failed:" >&2
        cat "$work/$id.log" >&2
        continue
    fi
    (cd "$evaldir" && "$python" score.py correct "$out/$id.wav" "$case") >"$out/$id.json"
done

"$python" - "$corpus/c" "$out" <<'PY' | tee "$out/summary.txt"
import glob, json, os, sys, wave
import numpy as np

corpus, out = sys.argv[1], sys.argv[2]
keys = ["grid_err_mean_c", "lsd_corrected_db", "lsd_untouched_db", "untouched_pitch_err_median_c"]

def samples(path):
    with wave.open(path) as w:
        return w.getframerate(), np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.int64)

def clicks(path, notes):
    # At each note end: the step across the boundary against the largest step within 5 ms
    # either side of it (the boundary's own step left out).
    rate, x = samples(path)
    steps = np.abs(np.diff(x))
    bad, worst = 0, 0.0
    for line in open(notes).read().splitlines()[1:]:
        for t in map(float, line.split(",")[:2]):
            n = int(round(t * rate))
            if n < 1 or n >= len(x):
                continue
            k = n - 1
            span = int(rate * 0.005)
            around = np.concatenate([steps[max(0, k - span):k], steps[k + 1:k + 1 + span]])
            if around.size == 0:
                continue
            ratio = steps[k] / max(1, around.max())
            worst = max(worst, ratio)
            bad += ratio > 1
    return bad, worst

rows = []
print("case  " + "  ".join("%14s" % k for k in keys) + "  clicks  worst step ratio")
for case in sorted(glob.glob(os.path.join(corpus, "c*.json"))):
    cid = os.path.basename(case)[:-5]
    result = os.path.join(out, cid + ".json")
    if not os.path.exists(result) or os.path.getsize(result) == 0:
        print("%s  not corrected" % cid)
        continue
    r = json.load(open(result))
    bad, worst = clicks(os.path.join(out, cid + ".wav"), os.path.join(out, cid + ".notes.csv"))
    rows.append([r.get(k, float("nan")) for k in keys])
    print("%-4s  " % cid + "  ".join("%14.2f" % r.get(k, float("nan")) for k in keys) + "  %6d  %16.2f" % (bad, worst))
if rows:
    m = np.nanmean(np.array(rows, dtype=float), axis=0)
    print("mean  " + "  ".join("%14.2f" % v for v in m))
PY
