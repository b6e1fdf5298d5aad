#!/usr/bin/env bash
# Installs what is missing, checks the layering of the libraries, builds from scratch (a normal build and
# an ASan/UBSan build) and runs the whole test suite in both. Ends with ctest's summary of the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-dependencies.sh
bash scripts/check-layering.sh

jobs=$(nproc)
status=0
for flavour in normal sanitize; do
  build="build/${flavour}"
  rm -rf "${build}"
  sanitize=OFF
  optimise=-O2
  # The sanitizers' instrumentation makes -O2 slow to compile; -O1 is their usual level.
  [ "${flavour}" = sanitize ] && sanitize=ON && optimise=-O1
  # Line tables (-g1) are all stack traces need; full debug information would quadruple the disk
  # a build takes and slow it down by a quarter.
  cmake -S . -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="${optimise} -g1 -DNDEBUG" -DLUM_SANITIZE=${sanitize}
  cmake --build "${build}" -j "${jobs}"
  echo "== ${flavour} build: tests"
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "${build}" --output-on-failure -j "${jobs}" || status=1
done
exit ${status}
