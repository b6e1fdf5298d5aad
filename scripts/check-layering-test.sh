#!/usr/bin/env bash
# Runs check-layering.sh on small trees: a clean one passes; each fault added to it fails the check,
# which names the file and the include, or the libraries.
set -euo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check-layering.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/check-layering-test-XXXXXX")
trap 'rm -rf "${work}"' EXIT
failures=0

# A library of the foundation with an internal header and a test, and an HTTP library on top of it.
make_clean_tree() {
  local tree=$1
  mkdir -p "${tree}/foundation/base/internal" "${tree}/http/client" "${tree}/tests/support"
  cat >"${tree}/foundation/base/CMakeLists.txt" <<'EOF'
lum_library(base
  SOURCES base.cpp  # the base
  DEPS fmt::fmt)
lum_test(base SOURCES base_test.cpp DEPS lum::base)
EOF
  printf '#pragma once\n' >"${tree}/foundation/base/base.h"
  printf '#pragma once\n' >"${tree}/foundation/base/internal/detail.h"
  printf '#include "foundation/base/base.h"\n#include "foundation/base/internal/detail.h"\n' \
    >"${tree}/foundation/base/base.cpp"
  printf '#include "foundation/base/base.h"\n#include "tests/support/capture.h"\n' \
    >"${tree}/foundation/base/base_test.cpp"
  cat >"${tree}/http/client/CMakeLists.txt" <<'EOF'
lum_library(http_client SOURCES client.cpp DEPS lum::base Qt5::Core)
EOF
  printf '#pragma once\n#include "foundation/base/base.h"\n' >"${tree}/http/client/client.h"
  printf '#include "http/client/client.h"\n#include <QString>\n' >"${tree}/http/client/client.cpp"
  cat >"${tree}/tests/support/CMakeLists.txt" <<'EOF'
add_library(lum_test_support STATIC capture.cpp)
add_library(lum::test_support ALIAS lum_test_support)
target_link_libraries(lum_test_support PUBLIC lum::base)
EOF
  printf '#pragma once\n' >"${tree}/tests/support/capture.h"
  printf '#include "tests/support/capture.h"\n' >"${tree}/tests/support/capture.cpp"
}

# expect <case> <status> <output lines...>: the check of the case's tree ends with <status> and prints
# each of the lines.
expect() {
  local name=$1 status=$2 line output actual=0
  shift 2
  output=$(bash "${check}" "${work}/${name}" 2>&1) || actual=$?
  if [ "${actual}" -ne "${status}" ]; then
    echo "FAIL ${name}: exit status ${actual}, expected ${status}; the check printed:"
    echo "${output}"
    failures=$((failures + 1))
    return
  fi
  for line in "$@"; do
    if ! grep -qxF -- "${line}" <<<"${output}"; then
      echo "FAIL ${name}: expected the line"
      echo "  ${line}"
      echo "the check printed:"
      echo "${output}"
      failures=$((failures + 1))
      return
    fi
  done
  echo "ok ${name}"
}

make_clean_tree "${work}/clean"
expect clean 0 "check-layering: 4 targets and 8 files keep to the layering"

make_clean_tree "${work}/upward_and_internal"
printf '#include "http/client/client.h"\n' >>"${work}/upward_and_internal/foundation/base/base.cpp"
printf '#include "foundation/base/internal/detail.h"\n' >>"${work}/upward_and_internal/http/client/client.cpp"
expect upward_and_internal 1 \
  'foundation/base/base.cpp: includes "http/client/client.h" of lum_http_client, which lum_base does not depend on' \
  'http/client/client.cpp: includes "foundation/base/internal/detail.h", under the internal/ of another folder' \
  "check-layering: 2 fault(s)"

# A test source counts for its test target, and a header for the library that compiles its source.
make_clean_tree "${work}/test_and_header"
printf '#include "http/client/client.h"\n' >>"${work}/test_and_header/foundation/base/base_test.cpp"
printf '#include "tests/support/capture.h"\n' >>"${work}/test_and_header/http/client/client.h"
expect test_and_header 1 \
  'foundation/base/base_test.cpp: includes "http/client/client.h" of lum_http_client, which base_test does not depend on' \
  'http/client/client.h: includes "tests/support/capture.h" of lum_test_support, which lum_http_client does not depend on'

make_clean_tree "${work}/dependencies"
sed -i 's/DEPS fmt::fmt/DEPS lum::http_client fmt::fmt/' "${work}/dependencies/foundation/base/CMakeLists.txt"
printf 'target_link_libraries(lum_http_client PUBLIC lum::test_support)\n' \
  >>"${work}/dependencies/http/client/CMakeLists.txt"
expect dependencies 1 \
  "foundation/base: lum_base depends on lum_http_client of http/client, a folder above" \
  "http/client: lum_http_client depends on lum_test_support, which is for tests only" \
  "cycle in the dependencies: lum_base -> lum_http_client -> lum_base"

[ "${failures}" -eq 0 ]
