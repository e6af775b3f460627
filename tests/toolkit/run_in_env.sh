#!/bin/sh
# Runs a Windows program under Wine with extra environment variables, for
# the toolkit's Windows tests: Wine takes some variables (WINEDLLOVERRIDES)
# only from the Unix environment, not from a Windows environment block.
#   run_in_env.sh <out-file> VAR=value... -- <program> [args...]
# Writes the program's output to <out-file> and its exit code to <out-file>.rc.
out=$1
shift
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  export "$1"
  shift
done
shift
rm -f "$out" "$out.rc"
timeout 60 wine "$@" >"$out" 2>&1 </dev/null
echo $? >"$out.rc.part"
mv "$out.rc.part" "$out.rc"
