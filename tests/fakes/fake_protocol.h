#pragma once

#include <array>
#include <string_view>

// What the fake program of the launcher family and the tests that drive it agree on.
namespace lum::testing::fake_protocol {

// The record file: every fake appends one JSON line there before it acts, when the variable is set.
inline constexpr char recordFileVariable[] = "LUM_FAKE_RECORD";

// The behaviour file of a fake is its own path followed by this ending ("ZODazodezar.exe.fake").
// Each line is "<mode>: <action> [<argument>]"; lines of other modes, empty lines and lines starting
// with "#" are ignored. Modes: "verify" (first argument --launcher-verify), "migrate" (first argument
// --launcher-migrate-data-from=...), "run" (anything else). Actions:
//   mutex <name>                hold the named mutex until the fake ends
//   lock-file                   write the pid and a line break to "<own folder>/locks/<own name>.lock"
//   hang <milliseconds>         sleep
//   delete-self                 remove its own executable
//   install-launcher <version>  copy itself as the launcher, with that file version, into the launcher's
//                               install folder below $LOCALAPPDATA, and its own "<path>.payload" file, when
//                               there is one, as the new launcher's behaviour file
//   print <text>                write the text and a line break to standard output, then to standard error
//   touch <path>                create the file at `path` (absolute) when it is not there
//   crash                       end by SIGSEGV
//   exit <code>                 end with that exit code
// The mutex and the lock file are in place before the record is written; the other actions follow it
// in the order of the file. Without an ending action the fake exits with 0. The record also holds what
// the fake inherited at its start: its open descriptors, what its standard streams are, and the signals
// blocked and ignored. Its texts keep their bytes, UTF-8 or not: each byte from 0x80 up is written as
// the character of that number ("\u00e9" for the byte 0xE9). After the record the fake unblocks every
// signal and gives SIGPIPE its default action, as the launcher's programs do, so a write into a pipe
// without reader ends it.
inline constexpr char behaviourFileEnding[] = ".fake";
inline constexpr char payloadFileEnding[] = ".payload";

// An unusable behaviour file ends the fake with this code, so that a mistake in a test shows.
inline constexpr int badBehaviourExitCode = 97;

// The environment variables whose values a record holds (null when unset).
inline constexpr std::array<std::string_view, 9> recordedVariables = {
    "LOCALAPPDATA",
    "PROGRAMDATA",
    "SystemRoot",
    "QT_D3CREATE_MULTITHREADED",
    "QT_DISABLE_WIN_FONTS",
    "QT_OPENGL",
    "QT_OPENGL_BUGLIST",
    "QT_PLUGIN_PATH",
    "QT_QPA_PLATFORM_PLUGIN_PATH",
};

// Below $LOCALAPPDATA, where the launcher is installed.
inline constexpr char launcherInstallFolder[] = "Programs/Quillmoor Lum/ZODazodezar";
inline constexpr char launcherExecutableName[] = "ZODazodezar.exe";

}  // namespace lum::testing::fake_protocol
