#!/usr/bin/env bash
# Sets everything up and runs the game: the window when a display exists,
# the default headless battle otherwise. Extra arguments go to `skirmish`.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
if [ $# -gt 0 ]; then
  exec build/app/skirmish "$@"
fi
if [ -n "${DISPLAY:-}" ] && build/app/skirmish play --help >/dev/null 2>&1; then
  exec build/app/skirmish play
fi
exec build/app/skirmish battle
