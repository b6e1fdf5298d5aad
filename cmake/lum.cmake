# Build conventions shared by every component.

add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(LUM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# libbacktrace ships with GCC as a static library beside its own headers.
execute_process(
  COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libbacktrace.a
  OUTPUT_VARIABLE LUM_LIBBACKTRACE OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS "${LUM_LIBBACKTRACE}")
  message(FATAL_ERROR "libbacktrace.a not found next to ${CMAKE_CXX_COMPILER}")
endif()
add_library(lum_backtrace STATIC IMPORTED GLOBAL)
set_target_properties(lum_backtrace PROPERTIES IMPORTED_LOCATION "${LUM_LIBBACKTRACE}")
add_library(lum::backtrace ALIAS lum_backtrace)

# Headers that nearly every file includes, parsed once per build instead of once per file: the
# libraries that link Qt Core, POCO Foundation and fmt share one precompiled header, the tests another.
# Every target of a build has the same flags, so one precompiled header serves them all.
option(LUM_PRECOMPILED_HEADERS "Share precompiled common headers across targets" ON)
set(LUM_COMMON_HEADERS <functional> <map> <memory> <string> <vector> <fmt/format.h> <QByteArray> <QDir>
    <QString> <Poco/Exception.h> <Poco/Logger.h>)
if(LUM_PRECOMPILED_HEADERS)
  add_library(lum_library_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/precompiled_headers.cpp)
  target_link_libraries(lum_library_pch PRIVATE Qt5::Core Poco::Foundation fmt::fmt)
  target_precompile_headers(lum_library_pch PRIVATE ${LUM_COMMON_HEADERS})
  if(LUM_BUILD_TESTS)
    add_library(lum_test_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/precompiled_headers.cpp)
    target_link_libraries(lum_test_pch PRIVATE Qt5::Core Poco::Foundation fmt::fmt GTest::gtest)
    target_precompile_headers(lum_test_pch PRIVATE ${LUM_COMMON_HEADERS} <gtest/gtest.h>)
  endif()
endif()

function(lum_reuse_library_headers target)
  if(LUM_PRECOMPILED_HEADERS AND "Qt5::Core" IN_LIST ARGN AND "Poco::Foundation" IN_LIST ARGN
     AND "fmt::fmt" IN_LIST ARGN)
    target_precompile_headers(${target} REUSE_FROM lum_library_pch)
  endif()
endfunction()

# lum_library(<name> SOURCES <files...> [DEPS <targets...>])
# A static library lum_<name> (alias lum::<name>); headers are included from the repository root.
function(lum_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;DEPS")
  add_library(lum_${name} STATIC ${ARG_SOURCES})
  add_library(lum::${name} ALIAS lum_${name})
  target_include_directories(lum_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(lum_${name} PUBLIC ${ARG_DEPS})
  lum_reuse_library_headers(lum_${name} ${ARG_DEPS})
endfunction()

# lum_discover_tests(<target> [SERIAL <gtest filter>] [PROPERTIES <properties...>])
# Registers the GoogleTest cases of <target> with CTest. Tests matching SERIAL hold something every
# process of the machine shares: the launcher family's named mutexes (abstract Unix sockets) or a fixed
# loopback port. Both belong to a network namespace, so where the machine lets a test have one of its
# own (LUM_TESTS_OWN_NETWORK, found when the build is configured), every test of <target> runs in one
# and two test runs on one machine never meet; elsewhere the tests matching SERIAL run alone.
function(lum_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SERIAL" "PROPERTIES")
  set(properties TIMEOUT 120 ${ARG_PROPERTIES})
  if(ARG_SERIAL AND LUM_TESTS_OWN_NETWORK)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR $<TARGET_FILE:run_in_own_network>)
    add_dependencies(${target} run_in_own_network)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  elseif(ARG_SERIAL)
    if(NOT ARG_SERIAL STREQUAL "*")
      gtest_discover_tests(${target} TEST_FILTER "-${ARG_SERIAL}" DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    endif()
    gtest_discover_tests(${target} TEST_FILTER "${ARG_SERIAL}" DISCOVERY_TIMEOUT 60
                         PROPERTIES ${properties} RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  endif()
endfunction()

# lum_test(<name> SOURCES <files...> [DEPS <targets...>] [SERIAL <gtest filter>])
# A GoogleTest executable <name>_test with the shared test main; its tests are registered with CTest
# (SERIAL as for lum_discover_tests). Nothing when LUM_BUILD_TESTS is off.
function(lum_test name)
  if(NOT LUM_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SERIAL" "SOURCES;DEPS")
  add_executable(${name}_test ${ARG_SOURCES})
  target_link_libraries(${name}_test PRIVATE ${ARG_DEPS} lum::test_support)
  if(LUM_PRECOMPILED_HEADERS)
    # The test support brings GoogleTest, Qt Core, POCO Foundation and fmt to every test.
    target_precompile_headers(${name}_test REUSE_FROM lum_test_pch)
  endif()
  lum_discover_tests(${name}_test SERIAL "${ARG_SERIAL}")
endfunction()
