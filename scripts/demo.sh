#!/usr/bin/env bash
# Shows RADeveveveroru at work: installs what is missing, builds the program and the fake programs of
# the launcher family, then runs the pre-launcher three times on a sample game folder in a temporary
# place (launcher current, launcher installed by the game's setup, launcher skipped). Each run shows
# the exit code, the programs started with the arguments they received, and the log.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-dependencies.sh

build=build/demo
echo "Building RADeveveveroru and the fake programs in ${build} ..."
build_log=$(mktemp)
if ! { cmake -S . -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build "${build}" --target RADeveveveroru fake_program; } >"${build_log}" 2>&1; then
  cat "${build_log}"
  exit 1
fi
rm -f "${build_log}"
prelauncher="${PWD}/${build}/prelauncher/app/RADeveveveroru"
fake="${PWD}/${build}/tests/fakes/fake_program"

world=$(mktemp -d "${TMPDIR:-/tmp}/radeveveveroru-demo-XXXXXX")
world=$(cd "${world}" && pwd -P)
trap 'rm -rf "${world}"' EXIT
game="${world}/game"
install="${world}/local/Programs/Quillmoor Lum/ZODazodezar"
records="${world}/records.jsonl"
log="${install}/logs/RADeveveveroru.log"
mkdir -p "${game}/bin" "${world}/programdata" "${world}/windows/System32" "${world}/home"

# Everything the pre-launcher and the fakes see lives in the temporary place.
export HOME="${world}/home" XDG_DATA_HOME="${world}/home/.local/share" XDG_CONFIG_HOME="${world}/home/.config"
export XDG_CACHE_HOME="${world}/home/.cache" LC_ALL=C.UTF-8
export LOCALAPPDATA="${world}/local" PROGRAMDATA="${world}/programdata" SystemRoot="${world}/windows"
export LUM_FAKE_RECORD="${records}"

# The sample game: the pre-launcher, its configuration and the game's executable (a fake).
cp "${prelauncher}" "${game}/RADeveveveroru"
cat >"${game}/launcher-configuration.json" <<'JSON'
{
  "revision": 2,
  "gameId": "1234",
  "platform": "steam",
  "fallback": "standard",
  "editions": [{"edition": "standard", "executable": {"directoryPath": "bin", "fileName": "Game.exe"}}]
}
JSON
cp "${fake}" "${game}/bin/Game.exe"

# The launcher's setup: a fake that installs a launcher of version 4.2.0.4 that verifies fine.
install_setup() {
  cp "${fake}" "$1"
  echo "run: install-launcher 4.2.0.4" >"$1.fake"
  : >"$1.payload"
}

run_prelauncher() {
  local title=$1
  shift
  echo
  echo "=== ${title}"
  echo "\$ RADeveveveroru $*"
  local records_before=0 log_before=0 status=0
  [ -f "${records}" ] && records_before=$(wc -l <"${records}")
  [ -f "${log}" ] && log_before=$(wc -c <"${log}")
  (cd "${world}" && "${game}/RADeveveveroru" "$@" >/dev/null 2>&1) || status=$?
  sleep 0.5  # detached programs record themselves right after they start
  echo "--- exit code: ${status} (as a signed byte: $(( status > 127 ? status - 256 : status )))"
  echo "--- programs started, as they recorded their calls:"
  if [ -f "${records}" ]; then
    # One JSON line per call; shown as: program [mode] in its working folder, then its arguments.
    tail -n +"$((records_before + 1))" "${records}" |
      sed -E 's/^\{"name":"([^"]*)","path":"[^"]*","mode":"([^"]*)","arguments":\[(.*)\],"workingDirectory":"([^"]*)".*/    \1 [\2] in \4\n        arguments: \3/; s/","/", "/g'
  fi
  echo "--- log:"
  if [ -f "${log}" ]; then tail -c +"$((log_before + 1))" "${log}" | sed 's/^/    /'; fi
}

# 1. The launcher is installed and current: it is verified and started with the game's details.
install_setup "${world}/setup_zodazodezar.exe"
"${world}/setup_zodazodezar.exe"
: >"${records}"
run_prelauncher "Launcher installed and current" --launcher-fallback=standard -windowed

# 2. No launcher: the setup beside the pre-launcher installs it, then it migrates, verifies and starts.
rm -f "${install}/ZODazodezar.exe" "${install}/ZODazodezar.exe.fake"
install_setup "${game}/setup_zodazodezar.exe"
run_prelauncher "Launcher missing: installed by setup_zodazodezar.exe" -windowed

# 3. The player skips the launcher: the game is started directly.
run_prelauncher "Launcher skipped" --launcher-skip -windowed
