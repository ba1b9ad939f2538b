#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite through CTest.
#
# --deep: afterwards also the sanitizer suite (preset `debug`), sandbox
# battles of random armies under the sanitizers (SKIRMISH_SANITIZER_BATTLES,
# default 50), 1,000 kill trials of `upgrade` and `save reset`, and every fuzz
# target (preset `fuzz`) for SKIRMISH_FUZZ_SECONDS each (default 120). Any
# finding fails the run; libFuzzer keeps the input that found it in
# build-fuzz/findings/. SKIRMISH_JOBS sets how many compilers and tests run
# at once in the deep part (default: up to 4, the machine may be shared).
set -euo pipefail
cd "$(dirname "$0")/.."

deep=false
if [ "${1:-}" = "--deep" ]; then
  deep=true
  shift
fi

tools/build.sh
ctest --preset default "$@"
$deep || exit 0

jobs=${SKIRMISH_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}
fuzz_seconds=${SKIRMISH_FUZZ_SECONDS:-120}

echo "== sanitizer suite (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
# UndefinedBehaviorSanitizer only prints and goes on by default: a report must fail its test.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --preset debug -j "$jobs"

echo "== sandbox battles under the sanitizers"
armies=(Knights Orcs Skeletons Goblins Barbarian HighElves)
battles=${SKIRMISH_SANITIZER_BATTLES:-50}
battle_data=$(mktemp -d)
trap 'rm -rf "$battle_data"' EXIT
reports=0
RANDOM=15  # the same armies every run
for ((battle = 1; battle <= battles; battle++)); do
  a="${armies[RANDOM % 6]}*$((RANDOM % 30 + 1))"
  b="${armies[RANDOM % 6]}*$((RANDOM % 30 + 1))"
  if ! build-debug/app/skirmish --log-level error --data-dir "$battle_data" --seed "$battle" \
       battle --a "$a" --b "$b" --max-time 120 >/dev/null 2>"$battle_data/err" ||
     grep -qE 'Sanitizer|runtime error' "$battle_data/err"; then
    echo "battle $battle ($a v $b, seed $battle):" >&2
    cat "$battle_data/err" >&2
    reports=$((reports + 1))
  fi
done
echo "$battles sanitizer battles, $reports with a report or a failure"
[ "$reports" -eq 0 ]

echo "== kill trials"
SKIRMISH_KILL_TRIALS=1000 build/tests/tests_progress --gtest_filter='KillTest.*' | grep -E '^\[ (kill|  PASSED|  FAILED)'

echo "== fuzz targets, ${fuzz_seconds} s each"
tools/install-deps.sh --fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
mkdir -p build-fuzz/findings
for target in csv_import save_loader scene_loading input_script battle_options; do
  # New inputs go to a scratch corpus; the stored seed corpus stays as it is.
  scratch="build-fuzz/corpus/$target"
  mkdir -p "$scratch"
  log="build-fuzz/$target.log"
  if ! build-fuzz/fuzz/fuzz_$target -max_total_time="$fuzz_seconds" -timeout=20 -rss_limit_mb=4096 \
       -artifact_prefix="build-fuzz/findings/$target-" -print_final_stats=1 \
       "$scratch" "fuzz/corpus/$target" "fuzz/regressions/$target" >"$log" 2>&1; then
    echo "fuzz_$target found a fault: see $log and build-fuzz/findings/" >&2
    exit 1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  echo "fuzz_$target: $runs inputs, 0 crashes"
done
