#!/bin/sh
# The tool's version, each command's own usage, the exit codes in the help, and the progress
# line of a long command: drawn on a terminal, absent from a pipe.
#
#   usageTest.sh MELODRIFT_CLI DEMO_WAVE
set -u
cli=$1
demo=$2
test_name=melodrift-cli-usage
. "$(dirname "$0")/cliTestSupport.sh"

"$cli" --version >"$work/out.txt" 2>&1 || fail "--version exited with $?"
grep -qE '^melodrift-cli \(Torvellan Melodrift\) [0-9]+\.[0-9]+' "$work/out.txt" || fail "--version printed: $(cat "$work/out.txt")"

"$cli" --help >"$work/out.txt" 2>&1 || fail "--help exited with $?"
for text in "Exit codes:" "  2  the command line was not understood" "melodrift-cli COMMAND --help"; do
    grep -qF -- "$text" "$work/out.txt" || fail "--help lacks \"$text\""
done

# COMMAND --help: that command's usage and nothing run (no start-up, so no settings folder).
for command in info analyse open play record run learn-instrument; do
    run "$command" --help >"$work/out.txt" 2>&1 || fail "$command --help exited with $?"
    head -n 1 "$work/out.txt" | grep -q "^Usage: melodrift-cli .* $command " || fail "$command --help printed: $(head -n 1 "$work/out.txt")"
    grep -qF "Exit codes:" "$work/out.txt" || fail "$command --help lacks the exit codes"
done
[ -e "$work/config" ] && fail "a command's --help started the program"
run frobnicate >/dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown command did not exit with 2"

# The progress line: none in a pipe, drawn on a terminal (script gives the command one).
run analyse "$demo" >/dev/null 2>"$work/err.txt" || fail "analyse exited with $?"
grep -q "%" "$work/err.txt" && fail "a progress line went to a pipe: $(cat "$work/err.txt")"
if command -v script >/dev/null 2>&1; then
    script -qec "\"$cli\" --shared \"$work\" --config \"$work/config\" analyse \"$demo\" >/dev/null" "$work/tty.txt" \
        >/dev/null 2>&1 </dev/null || fail "analyse on a terminal failed"
    grep -q "Analysing wave: *[0-9]*%" "$work/tty.txt" || fail "no progress line on a terminal: $(cat "$work/tty.txt")"
    script -qec "\"$cli\" --shared \"$work\" --config \"$work/config\" open \"$demo\" >/dev/null" "$work/tty.txt" \
        >/dev/null 2>&1 </dev/null || fail "open on a terminal failed"
    grep -q "Opening .*: *[0-9]*%" "$work/tty.txt" || fail "no opening progress on a terminal: $(cat "$work/tty.txt")"
fi
run open "$demo" >/dev/null 2>"$work/err.txt" || fail "open exited with $?"
grep -q "%" "$work/err.txt" && fail "an opening progress line went to a pipe: $(cat "$work/err.txt")"

[ $failures -eq 0 ] || exit 1
echo "usage, version, exit codes and the progress line as expected"
