#!/usr/bin/env bash
# Usage: launcher_skip_benchmark.sh <build dir> [runs]
# Builds the launcher-skip benchmark in an existing build folder and prints how long the process lives
# on after the collector's 204 (per run, then min/median/max). It serves the collector's fixed loopback
# port, in a network namespace of its own where the machine allows one (otherwise run it while no
# collector end-to-end test runs).
set -euo pipefail
build=$1; runs=${2:-10}
cmake --build "$build" --target launcher_skip_benchmark run_in_own_network >/dev/null
"$build/tests/support/run_in_own_network" "$build/tests/e2e/launcher_skip_benchmark" "$runs"
