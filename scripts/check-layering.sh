#!/usr/bin/env bash
# Checks the layering the build states: the libraries' dependencies (DEPS of lum_library and lum_test,
# target_link_libraries of the other targets) form no cycle and name no folder above their own in the
# order foundation < http < telemetry < prelauncher < tests (tests may use the test support of tests/);
# every file includes only headers of libraries its target depends on, directly or through their
# dependencies, and no header under another folder's internal/.
# A header belongs to the target that compiles its .cpp (or its _posix.cpp); ownersOf tells the rest.
# Prints each fault and exits 1 if there is one; takes well under a second.
# Usage: check-layering.sh [source tree] (the repository by default)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

layers=(foundation http telemetry prelauncher tests)
folders=()
for layer in "${layers[@]}"; do
  [ -d "${layer}" ] && folders+=("${layer}")
done
if [ ${#folders[@]} -eq 0 ]; then
  echo "check-layering: no folder of ${layers[*]} in ${PWD}" >&2
  exit 1
fi

mapfile -t build_files < <(find "${folders[@]}" -name CMakeLists.txt | LC_ALL=C sort)
mapfile -t code_files < <(find "${folders[@]}" \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)

{
  for file in "${build_files[@]}"; do
    printf 'F\t%s\n' "${file}"
    sed 's/^/C\t/' "${file}"
  done
  printf 'S\t%s\n' "${code_files[@]}"
  if [ ${#code_files[@]} -gt 0 ]; then
    grep -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${code_files[@]}" | sed 's/^/I\t/' || true
  fi
} | awk -v layerOrder="${layers[*]}" -F '\t' '
function folderOf(path,    dir) {
  dir = path
  while (sub(/\/[^\/]*$/, "", dir)) if (dir in buildFolder) return dir
  return ""
}
function topOf(path) { sub(/\/.*/, "", path); return path }
function layerOf(target) { return layerIndex[topOf(targetFolder[target])] }
function isTestSide(target) {
  return targetKind[target] == "test" || topOf(targetFolder[target]) == "tests" || target ~ /(^|_)test(_|$)/
}
function resolve(name) { return (name in alias) ? alias[name] : name }
function sourcePath(token, folder) {
  if (token ~ /\$</) return ""
  sub(/^\$\{PROJECT_SOURCE_DIR\}\//, "", token)
  sub(/^\$\{CMAKE_CURRENT_SOURCE_DIR\}/, folder, token)
  if (token ~ /\$\{/) return ""
  if (token !~ /^(foundation|http|telemetry|prelauncher|tests)\//) token = folder "/" token
  return token
}
function addTarget(name, kind, folder) {
  if (!(name in targetKind)) targetOrder[++targetCount] = name
  targetKind[name] = kind
  targetFolder[name] = folder
  if (kind == "library") folderLibraries[folder] = folderLibraries[folder] " " name
}
function addSource(target, path) {
  if (path == "") return
  sources[path] = sources[path] " " target
}
function addDep(target, dep) { deps[target] = deps[target] " " dep }

# Puts `value` for every ${`name`} in `text`.
function substitute(text, name, value,    at, key) {
  key = "${" name "}"
  while ((at = index(text, key)) > 0) text = substr(text, 1, at - 1) value substr(text, at + length(key))
  return text
}

# One CMake command: its name and arguments, from the file being read. The functions a file defines are
# kept and their bodies run where they are called, with their named parameters put in.
function runCommand(command, text, folder,    args, n, i, k, name, mode, body) {
  gsub(/"/, "", text)
  n = split(text, args, /[ \t\n]+/)
  if (args[1] == "") { for (i = 1; i < n; i++) args[i] = args[i + 1]; n-- }
  if (command == "function") {
    definedFunction = args[1]
    functionLength[definedFunction] = 0
    functionParameters[definedFunction] = n - 1
    for (i = 2; i <= n; i++) functionParameter[definedFunction, i - 1] = args[i]
    return
  }
  if (command == "endfunction") { definedFunction = ""; return }
  if (definedFunction != "") {
    k = ++functionLength[definedFunction]
    functionCommand[definedFunction, k] = command
    functionText[definedFunction, k] = text
    return
  }
  if (command in functionLength) {
    for (k = 1; k <= functionLength[command]; k++) {
      body = functionText[command, k]
      for (i = 1; i <= functionParameters[command]; i++) {
        body = substitute(body, functionParameter[command, i], args[i])
      }
      runCommand(functionCommand[command, k], body, folder)
    }
    return
  }
  if (command == "lum_library" || command == "lum_test") {
    name = command == "lum_library" ? "lum_" args[1] : args[1] "_test"
    addTarget(name, command == "lum_library" ? "library" : "test", folder)
    alias["lum::" args[1]] = "lum_" args[1]
    if (command == "lum_test") addDep(name, "lum::test_support")
    mode = ""
    for (i = 2; i <= n; i++) {
      if (args[i] ~ /^(SOURCES|DEPS|SERIAL)$/) { mode = args[i]; continue }
      if (mode == "SOURCES") addSource(name, sourcePath(args[i], folder))
      if (mode == "DEPS") addDep(name, args[i])
    }
  } else if (command == "add_library" || command == "add_executable") {
    if (args[2] == "ALIAS") { alias[args[1]] = args[3]; return }
    addTarget(args[1], command == "add_library" ? "library" : "program", folder)
    for (i = 2; i <= n; i++) {
      if (args[i] ~ /^(STATIC|SHARED|OBJECT|INTERFACE|MODULE|IMPORTED|GLOBAL|EXCLUDE_FROM_ALL)$/) continue
      addSource(args[1], sourcePath(args[i], folder))
    }
  } else if (command == "target_link_libraries") {
    for (i = 2; i <= n; i++) if (args[i] !~ /^(PUBLIC|PRIVATE|INTERFACE)$/) addDep(args[1], args[i])
  }
}

# Reads the commands of one line; an unfinished one carries on to the next lines.
function readBuildLine(line, folder,    c, i, quoted) {
  quoted = 0
  for (i = 1; i <= length(line); i++) {
    c = substr(line, i, 1)
    if (c == "\"") quoted = !quoted
    if (c == "#" && !quoted) break
    if (depth == 0) {
      if (c != "(") { pending = pending c; continue }
      command = match(pending, /[A-Za-z_][A-Za-z0-9_]*[ \t]*$/) ? substr(pending, RSTART) : ""
      sub(/[ \t]+$/, "", command)
      command = tolower(command)
      argText = ""; pending = ""; depth = 1
      continue
    }
    if (c == "(") depth++
    if (c == ")" && --depth == 0) { runCommand(command, argText, folder); continue }
    argText = argText c
  }
  if (depth > 0) argText = argText " "
  else pending = ""
}

$1 == "F" { currentFolder = $2; sub(/\/CMakeLists.txt$/, "", currentFolder)
            buildFolder[currentFolder] = 1; depth = 0; pending = ""; next }
$1 == "C" { readBuildLine(substr($0, 3), currentFolder); next }
$1 == "S" { codeFile[$2] = 1; codeOrder[++codeCount] = $2; next }
$1 == "I" {
  line = substr($0, 3)
  split(line, parts, ":")
  header = line
  sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
  includes[parts[1]] = includes[parts[1]] " " header
  includers[header] = includers[header] " " parts[1]
  next
}

# The targets a file belongs to (" a b"). A header without a .cpp of its own belongs to the libraries
# of its folder whose files include it; a test helper ("test" in its name) to the tests that include it;
# any other to the libraries of its folder, one of which must be able to include what it includes.
function ownersOf(path,    stem, folder, n, i, includer, found, productOwners, testOwners, list, m, j) {
  if (path in sources) return sources[path]
  stem = path; sub(/\.(h|cpp)$/, "", stem)
  if ((stem ".cpp") in sources) return sources[stem ".cpp"]
  if ((stem "_posix.cpp") in sources) return sources[stem "_posix.cpp"]
  if (path in inferredOwners) return inferredOwners[path]
  inferredOwners[path] = ""  # while its includers are looked at
  folder = folderOf(path)
  n = split(includers[path], list, " ")
  for (i = 1; i <= n; i++) {
    includer = list[i]
    if (folderOf(includer) != folder) continue
    m = split(ownersOf(includer), found, " ")
    for (j = 1; j <= m; j++) {
      if (isTestSide(found[j])) testOwners = testOwners " " found[j]
      else productOwners = productOwners " " found[j]
    }
  }
  if (productOwners == "" && path ~ /test[^\/]*$/) productOwners = testOwners
  if (productOwners == "") { productOwners = folderLibraries[folder]; ownedByFolder[path] = 1 }
  inferredOwners[path] = productOwners
  return productOwners
}
# Every target `target` links, directly or through its dependencies, itself included (" a b c ").
function closureOf(target,    list, n, i, dep) {
  if (target in closure) return closure[target]
  closure[target] = " " target " "
  n = split(deps[target], list, " ")
  for (i = 1; i <= n; i++) {
    dep = resolve(list[i])
    if (dep in targetKind) closure[target] = closure[target] substr(closureOf(dep), 2)
  }
  return closure[target]
}
function reachesAny(reachable, targets,    list, n, i) {
  n = split(targets, list, " ")
  for (i = 1; i <= n; i++) if (index(reachable, " " list[i] " ") > 0) return 1
  return 0
}
function fault(text) { print text; faults++ }
# Depth-first walk of the dependencies that reports each cycle it closes; stack[1..d] is the path.
function walk(target, d,    list, n, i, dep, k, cycle) {
  state[target] = 1
  stack[d] = target
  n = split(deps[target], list, " ")
  for (i = 1; i <= n; i++) {
    dep = resolve(list[i])
    if (!(dep in targetKind)) continue
    if (state[dep] == 1) {
      for (k = d; stack[k] != dep; k--) continue
      cycle = dep
      for (k++; k <= d; k++) cycle = cycle " -> " stack[k]
      fault("cycle in the dependencies: " cycle " -> " dep)
    } else if (state[dep] == 0) {
      walk(dep, d + 1)
    }
  }
  state[target] = 2
}

END {
  n = split(layerOrder, names, " ")
  for (i = 1; i <= n; i++) layerIndex[names[i]] = i

  for (t = 1; t <= targetCount; t++) {
    target = targetOrder[t]
    m = split(deps[target], list, " ")
    for (i = 1; i <= m; i++) {
      dep = resolve(list[i])
      if (!(dep in targetKind)) continue
      if (isTestSide(dep) && !isTestSide(target)) {
        fault(targetFolder[target] ": " target " depends on " dep ", which is for tests only")
      } else if (layerOf(dep) > layerOf(target) && !(isTestSide(target) && topOf(targetFolder[dep]) == "tests")) {
        fault(targetFolder[target] ": " target " depends on " dep " of " targetFolder[dep] ", a folder above")
      }
    }
  }
  for (t = 1; t <= targetCount; t++) if (state[targetOrder[t]] == 0) walk(targetOrder[t], 1)

  for (f = 1; f <= codeCount; f++) {
    file = codeOrder[f]
    if (!(file in includes)) continue
    owners = ownersOf(file)
    folder = folderOf(file)
    m = split(includes[file], included, " ")
    for (i = 1; i <= m; i++) {
      header = included[i]
      if (!(header in codeFile)) continue
      if (header ~ /\/internal\// && folderOf(header) != folder) {
        fault(file ": includes \"" header "\", under the internal/ of another folder")
        continue
      }
      headerFolder = folderOf(header)
      headerOwnerCount = split(ownersOf(header), headerOwners, " ")
      # A test helper of another folder serves every test that links a library of that folder.
      testHelper = headerOwnerCount > 0
      for (h = 1; h <= headerOwnerCount; h++) testHelper = testHelper && isTestSide(headerOwners[h])
      ownerCount = split(owners, fileOwners, " ")
      missing = ""
      for (o = 1; o <= ownerCount; o++) {
        reachable = closureOf(fileOwners[o])
        found = headerOwnerCount == 0
        for (h = 1; h <= headerOwnerCount && !found; h++) found = index(reachable, " " headerOwners[h] " ") > 0
        if (testHelper && !found) found = reachesAny(reachable, folderLibraries[headerFolder])
        if (found && ownedByFolder[file]) { missing = ""; break }
        if (!found && missing == "") missing = fileOwners[o]
      }
      if (missing != "") {
        fault(file ": includes \"" header "\" of " headerOwners[1] ", which " missing " does not depend on")
      }
    }
  }
  if (faults > 0) {
    print "check-layering: " faults " fault(s)"
    exit 1
  }
  print "check-layering: " targetCount " targets and " codeCount " files keep to the layering"
}'
