#!/usr/bin/env bash
# fringe_benchmark honours --benchmark_format=json and --benchmark_out: both
# outputs are JSON with the benchmark's runs, and the ratios stay off
# standard output.
#   check_benchmark_json.sh FRINGE_BENCHMARK
set -euo pipefail
benchmark=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
quick=(--benchmark_filter='BM_(Fast|CosineFloor)/200' --benchmark_min_time=0.01)

"$benchmark" "${quick[@]}" --benchmark_format=json >"$scratch/stdout.json" 2>"$scratch/stderr"
"$benchmark" "${quick[@]}" --benchmark_out="$scratch/out.json" --benchmark_out_format=json \
    >"$scratch/console" 2>&1
python3 - "$scratch/stdout.json" "$scratch/out.json" <<'PYTHON'
import json, sys
for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as f:
        names = [b["name"] for b in json.load(f)["benchmarks"]]
    assert names == ["BM_Fast/200", "BM_CosineFloor/200"], f"{path}: {names}"
PYTHON
grep -q 'fast / cosine floor' "$scratch/stderr" || { echo "FAIL: no ratios with JSON" >&2; exit 1; }
grep -q 'fast / cosine floor' "$scratch/console" || { echo "FAIL: no ratios on the console" >&2; exit 1; }
echo "benchmark JSON output: ok"
