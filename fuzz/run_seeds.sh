#!/usr/bin/env bash
# Runs a fuzz target over its seeds, as a unit test, with a scratch folder
# of its own for whatever it makes; fails when the run leaves anything there.
#   run_seeds.sh <target program> <seed folder>
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-fuzz-seeds-XXXXXX") || exit 2
TESSALY_FUZZ_SCRATCH=$scratch TMPDIR=$scratch "$1" "$2"
rc=$?
left=$(cd "$scratch" && find . -mindepth 1 | sort)
rm -rf "$scratch"
if [ -n "$left" ]; then
  echo "the run left behind:" >&2
  echo "$left" >&2
  [ "$rc" -eq 0 ] && rc=1
fi
exit "$rc"
