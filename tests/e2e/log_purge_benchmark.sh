#!/usr/bin/env bash
# Usage: log_purge_benchmark.sh <build dir> [archive counts...]
# Builds the log purge benchmark in an existing build folder and prints how long a pass of
# RADeveveveroru takes with that many archived logs beside a log file due for rotation (by default
# 1,000 and 100,000).
set -euo pipefail
build=$1; shift
cmake --build "$build" --target log_purge_benchmark >/dev/null
"$build/tests/e2e/log_purge_benchmark" "$@"
