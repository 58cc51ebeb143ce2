# Sourced by the yardstick scripts after they set:
#   eval_dir_arg, build_dir_arg  their two arguments (EVAL_DEV_DIR, BUILD_DIR; "" for the default)
#   run_name                     yardstick or correction: names the results and working folders
#   out_override                 the results folder the user asked for, or ""
# Sets evaldir, cli, python, corpus, out and work: checks the scorer and melodrift-cli are
# there, generates the corpus once when missing, and makes a working folder removed at exit.
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
evaldir=${eval_dir_arg:-$repo/../shared/eval-dev}
builddir=${build_dir_arg:-$repo/build-release}
tmp=${TMPDIR:-/tmp}
corpus=${MELODRIFT_CORPUS:-$tmp/melodrift-dev-corpus}
out=${out_override:-$tmp/melodrift-$run_name}
cli=$builddir/melodrift-cli
python=/usr/bin/python3

[ -f "$evaldir/score.py" ] || { echo "no score.py in $evaldir" >&2; exit 2; }
[ -x "$cli" ] || { echo "no melodrift-cli in $builddir (build it first)" >&2; exit 2; }
evaldir=$(cd "$evaldir" && pwd)

if [ ! -f "$corpus/manifest.json" ]; then
    echo "generating the corpus into $corpus"
    "$python" "$evaldir/make_corpus.py" --out "$corpus" >/dev/null
fi

mkdir -p "$out"
work=$(mktemp -d "$tmp/melodrift-$run_name-work.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
