#!/usr/bin/env bash
# Runs every balance measurement the README's "Balance" section quotes, with
# the shipped content, and prints each table followed by a short summary:
#   - every ordered pairing x seeds 1-10 at 20, 40 and 120 a side (the 40 a side
#     run also draws docs/images/balance.png),
#   - the six mirror matches x seeds 1-20 at 20 and at 40 a side.
# BALANCE_JOBS sets the worker processes (default 6); the figures do not depend
# on it. Run from a built tree (tools/build.sh); takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

skirmish=build/app/skirmish
jobs=${BALANCE_JOBS:-6}
armies=(Knights Orcs Skeletons Goblins Barbarian HighElves)
[ -x "$skirmish" ] || { echo "no $skirmish: build first (tools/build.sh)" >&2; exit 1; }

summary=""
for units in 20 40 120; do
  plot=()
  [ "$units" = 40 ] && plot=(--plot docs/images/balance.png)
  echo "== $skirmish balance --units $units --jobs $jobs ${plot[*]}"
  start=$SECONDS
  table=$("$skirmish" balance --units "$units" --jobs "$jobs" "${plot[@]}")
  echo "$table"
  summary+="$units a side, 36 pairings x seeds 1-10 ($((SECONDS - start)) s): "
  summary+="$(grep -E '^(Undecided|Drawn|Mean battle length|Log warnings)' <<<"$table" | tr '\n' ';')"$'\n'
done

for units in 20 40; do
  won=0 decided=0
  for army in "${armies[@]}"; do
    echo "== $skirmish balance --armies $army --units $units --seeds 20 --jobs $jobs"
    table=$("$skirmish" balance --armies "$army" --units "$units" --seeds 20 --jobs "$jobs")
    echo "$table"
    read -r a d < <(sed -nE 's/^Mirror matches: team A won ([0-9]+) of ([0-9]+) decided.*/\1 \2/p' <<<"$table")
    won=$((won + a)) decided=$((decided + d))
  done
  summary+="mirror matches at $units a side, 6 armies x seeds 1-20: team A won $won of $decided decided"
  summary+=" ($((decided > 0 ? (1000 * won / decided + 5) / 10 : 0)) %)"$'\n'
done

echo "== summary"
printf '%s' "$summary"
