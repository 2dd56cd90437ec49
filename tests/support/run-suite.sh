#!/bin/sh
# Runs a gtest program for CTest through a command that starts it (umockdev-wrapper, faketime,
# env), where CTest sees only that command's exit status:
#   run-suite.sh SECONDS COMMAND [ARG ...]
# Passes only where the program's own report (gtest's XML, asked for through GTEST_OUTPUT, which the
# command hands on) says its cases ran and none failed, and the command exited 0. A command still
# running after SECONDS (set well inside CTest's limit) is killed with everything it started and
# named. Every failure names the command line and how it ended; what it printed comes first.
set -u
seconds=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/ixor-suite.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
GTEST_OUTPUT=xml:$work/report.xml
export GTEST_OUTPUT
# timeout makes a process group of its own: a hung command's children are killed with it.
timeout -k 5 "$seconds" "$@" >"$work/out" 2>&1
rc=$?
cat "$work/out"
command="$*"
[ -s "$work/out" ] || said=" (it printed nothing)"
: "${said:=}"
if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
  echo "FAILED: $command did not end within $seconds s and was killed$said"
  exit 1
fi
if [ "$rc" -ne 0 ]; then
  if [ "$rc" -gt 128 ]; then
    echo "FAILED: $command was stopped by signal $((rc - 128))$said"
  else
    echo "FAILED: $command exited with status $rc$said"
  fi
  exit 1
fi
# <testsuites tests="N" failures="F" disabled="D" errors="E" ...>: the whole run's counts.
head=$(grep -m 1 '<testsuites ' "$work/report.xml" 2>/dev/null)
if [ -z "$head" ]; then
  echo "FAILED: $command exited 0 but the program wrote no report of its cases: the suite did not run$said"
  exit 1
fi
count() { printf '%s\n' "$head" | sed -n "s/.* $1=\"\([0-9]*\)\".*/\1/p"; }
tests=$(count tests) failures=$(count failures) errors=$(count errors)
ran=$(grep -c 'result="completed"' "$work/report.xml")
if [ "${failures:-1}" -ne 0 ] || [ "${errors:-1}" -ne 0 ]; then
  echo "FAILED: $command exited 0 but its report has $failures failed of $tests cases"
  exit 1
fi
if [ "$ran" -eq 0 ]; then
  echo "FAILED: $command exited 0 but its report has no case that ran (of $tests listed)"
  exit 1
fi
echo "$command: passed, with cases run: $ran"
