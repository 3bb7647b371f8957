#!/usr/bin/env bash
# Runs one libFuzzer target over its seeds (the paths listed in TARGET.seeds,
# written beside it by the fuzz build) for --runs executions or --seconds.
#   run_fuzzer.sh (--runs N | --seconds S) --work DIR [--fresh] TARGET [libFuzzer flags...]
# DIR keeps the corpus the target grows (DIR/corpus, started afresh with
# --fresh, as CI does) and what it finds (DIR/findings/crash-..., and so on).
# The seeds are copied to DIR/seeds on every run, so an edited seed counts.
set -euo pipefail

limit=() work="" fresh=0
while [[ $# -gt 0 ]]; do
  case $1 in
    --runs) limit=(-runs="$2"); shift 2 ;;
    --seconds) limit=(-max_total_time="$2"); shift 2 ;;
    --work) work=$2; shift 2 ;;
    --fresh) fresh=1; shift ;;
    *) break ;;
  esac
done
if [[ ${#limit[@]} -eq 0 || -z $work || $# -lt 1 ]]; then
  echo "usage: $0 (--runs N | --seconds S) --work DIR [--fresh] TARGET [libFuzzer flags...]" >&2
  exit 2
fi
target=$1
shift

[[ $fresh -eq 1 ]] && rm -rf "$work/corpus"
rm -rf "$work/seeds"
mkdir -p "$work/corpus" "$work/seeds" "$work/findings"
n=0
while IFS= read -r seed; do
  [[ -z $seed ]] && continue
  if [[ -d $seed ]]; then files=("$seed"/*); else files=("$seed"); fi
  for file in "${files[@]}"; do
    [[ -f $file ]] || continue
    n=$((n + 1))
    cp "$file" "$work/seeds/$n-$(basename "$file")"
  done
done <"$target.seeds"

# Leaks are findings too; a slow input is a hang after 25 s.
exec "$target" "${limit[@]}" -timeout=25 -print_final_stats=1 -detect_leaks=1 \
  -artifact_prefix="$work/findings/" "$@" "$work/corpus" "$work/seeds"
