#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ostream>
#include <string>

#include "foundation/file_system/path_error.h"
#include "foundation/json/json_error.h"
#include "prelauncher/configuration/configuration_parsing_error.h"
#include "prelauncher/configuration/read_launcher_configuration.h"
#include "tests/support/log_capture.h"

namespace lum::configuration {
namespace {

// What is in the game folder besides the pre-launcher.
enum class Setup { kFile, kNoFile, kFolder };

struct Case {
  const char* name;
  const char* json;
  // Either the record as `describe` writes it, or the error's class and message. "{path}" stands for the
  // configuration file's path.
  const char* expected;
  Setup setup = Setup::kFile;
};

void PrintTo(const Case& testCase, std::ostream* out) { *out << testCase.name; }

std::string describe(const LauncherConfiguration& configuration) {
  std::string executables;
  for (const auto& [key, executable] : configuration.executables) {
    executables += fmt::format("{}[{}:{}]", executables.empty() ? "" : ",", key.toStdString(), executable);
  }
  std::string editions;
  for (const Edition& edition : configuration.editions) {
    std::string dlcs;
    for (const auto& [name, path] : edition.dlcs()) {
      dlcs += fmt::format("{}{}={}", dlcs.empty() ? "" : ",", name.toStdString(), path.string());
    }
    editions += fmt::format("{}[{}:{}]", editions.empty() ? "" : ",", edition.name().toStdString(), dlcs);
  }
  return fmt::format("r{} game={} platform={} fallback={} exe={{{}}} editions={{{}}}",
                     unsigned{configuration.revision}, configuration.gameId, configuration.platform,
                     configuration.fallback.toStdString(), executables, editions);
}

// The most derived class the error is known as, and its message.
std::string describe(const error_handling::TracedError& error) {
  const char* kind = "TracedError";
  if (dynamic_cast<const ConfigurationParsingError*>(&error)) kind = "ConfigurationParsingError";
  if (dynamic_cast<const json::JsonError*>(&error)) kind = "JsonError";
  if (dynamic_cast<const file_system::PathError*>(&error)) kind = "PathError";
  return fmt::format("{}: {}", kind, error.message());
}

class LauncherConfigurationTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  std::string configurationPath() const {
    return folder_.filePath(QStringLiteral("launcher-configuration.json")).toStdString();
  }

  void write(const Case& testCase) {
    const QString path = QString::fromStdString(configurationPath());
    if (testCase.setup == Setup::kFolder) {
      ASSERT_TRUE(QDir().mkdir(path));
    }
    if (testCase.setup != Setup::kFile) return;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testCase.json);
  }

  std::string read() {
    try {
      return describe(readLauncherConfiguration(file_system::Path(folder_.path().toStdString())));
    } catch (const error_handling::TracedError& error) {
      return describe(error);
    }
  }

  QTemporaryDir folder_;
};

TEST_P(LauncherConfigurationTest, ReadsTheRecordOrFailsWithTheExactError) {
  const Case& testCase = GetParam();
  write(testCase);
  std::string expected = testCase.expected;
  if (const auto at = expected.find("{path}"); at != std::string::npos)
    expected.replace(at, 6, configurationPath());
  EXPECT_EQ(read(), expected);
}

constexpr const char* kRevision1 = R"({"executablePath":"game.exe","gameId":"g1","platform":"steam"})";

const Case kCases[] = {
    // The file itself.
    {"NoFile", "", "ConfigurationParsingError: The launcher game configuration file '{path}' doesn't exist.",
     Setup::kNoFile},
    {"FolderInsteadOfFile", "",
     "ConfigurationParsingError: Failed to read the launcher game configuration file '{path}'.",
     Setup::kFolder},
    {"EmptyFile", "",
     "ConfigurationParsingError: Failed to parse the launcher game configuration file '{path}'."},
    {"NotJson", "{",
     "ConfigurationParsingError: Failed to parse the launcher game configuration file '{path}'."},
    {"RootIsAnArray", "[1]",
     "ConfigurationParsingError: Failed to parse the launcher game configuration file '{path}'."},

    // Choosing the parser.
    {"NoRevisionIsRevision1", kRevision1,
     "r1 game=g1 platform=steam fallback=default exe={[default:./game.exe]} editions={}"},
    {"NullRevisionIsRevision1",
     R"({"revision":null,"executablePath":"bin/game.exe","gameId":"g1","platform":"epic"})",
     "r1 game=g1 platform=epic fallback=default exe={[default:bin/game.exe]} editions={}"},
    {"NoRevisionIgnoresRevision2Keys", R"({"gameId":"g1","platform":"steam","fallback":"x","editions":[]})",
     "ConfigurationParsingError: Failed to locate JSON field 'executablePath'. "
     "Launcher Configuration Executable Path: "
     R"({"editions":[],"fallback":"x","gameId":"g1","platform":"steam"})"},
    {"TextRevision",
     R"({"revision":"2","editions":[{"edition":"Standard","executable":{"directoryPath":"bin",)"
     R"("fileName":"game.exe"}}],"gameId":"g2","platform":"steam","fallback":"Standard"})",
     "r2 game=g2 platform=steam fallback=Standard exe={[Standard:bin/game.exe]} editions={}"},
    {"UnknownRevision", R"({"revision":4})",
     "ConfigurationParsingError: Failed to determine the launcher configuration parser for the revision 4."},
    {"RevisionZero", R"({"revision":0})",
     "ConfigurationParsingError: Failed to determine the launcher configuration parser for the revision 0."},
    {"RevisionTooLarge", R"({"revision":300})",
     "JsonError: Cannot convert the value 'revision' in 'Object' to unsigned char: 300"},
    {"NegativeRevision", R"({"revision":-1})",
     "JsonError: Cannot convert the value 'revision' in 'Object' to unsigned char: -1"},
    {"RevisionNotANumber", R"({"revision":"two"})",
     R"(JsonError: Cannot convert the value 'revision' in 'Object' to unsigned char: "two")"},

    // Common fields.
    {"NumericGameId", R"({"executablePath":"game.exe","gameId":42,"platform":"steam"})",
     "r1 game=42 platform=steam fallback=default exe={[default:./game.exe]} editions={}"},
    {"NullGameId", R"({"executablePath":"game.exe","gameId":null,"platform":"steam"})",
     "ConfigurationParsingError: Cannot convert the value 'gameId' in 'Launcher game configuration initial "
     "game "
     "ID' to class QString: null"},
    {"NullPlatform", R"({"executablePath":"game.exe","gameId":"g1","platform":null})",
     "ConfigurationParsingError: Cannot convert the value 'platform' in 'Launcher game configuration initial "
     "game platform' to class std::basic_string<char,struct std::char_traits<char>,class "
     "std::allocator<char> "
     ">: null"},
    {"EmptyPlatform", R"({"executablePath":"game.exe","gameId":"g1","platform":""})",
     "TracedError: Supported platform value cannot be empty"},
    {"NullExecutablePath", R"({"executablePath":null,"gameId":"g1","platform":"steam"})",
     "ConfigurationParsingError: Cannot convert the value 'executablePath' in 'Launcher Configuration "
     "Executable Path' to class std::basic_string<char,struct std::char_traits<char>,class "
     "std::allocator<char> >: null"},
    {"ForbiddenCharacterInExecutablePath",
     R"({"executablePath":"b|n/game.exe","gameId":"g1","platform":"steam"})",
     "PathError: Failed performing an operation upon the path 'b|n'.\nSpecific Reason: Cannot contain the "
     "file-system illegal character '|'."},

    // Revision 2.
    {"Revision2",
     R"({"revision":2,"editions":[)"
     R"({"edition":"Standard","executable":{"directoryPath":"bin","fileName":"game.exe"}},)"
     R"({"edition":"standard","executable":{"directoryPath":"/opt/g","fileName":"other.exe"},"x":1}],)"
     R"("gameId":"g2","platform":"vendry","fallback":"Missing","unknown":true})",
     "r2 game=g2 platform=vendry fallback=Missing exe={[Standard:bin/game.exe],[standard:/opt/g/other.exe]} "
     "editions={}"},
    {"Revision2EmptyEditionName",
     R"({"revision":2,"editions":[)"
     R"({"edition":"","executable":{"directoryPath":"bin","fileName":"game.exe"}}],)"
     R"("gameId":"g2","platform":"steam","fallback":""})",
     "r2 game=g2 platform=steam fallback= exe={[:bin/game.exe]} editions={}"},
    {"Revision2NoEditions", R"({"revision":2,"editions":[],"gameId":"g2","platform":"steam","fallback":"x"})",
     "ConfigurationParsingError: The launcher game configuration contains no editions."},
    {"Revision2DuplicateEdition",
     R"({"revision":2,"editions":[)"
     R"({"edition":"Standard","executable":{"directoryPath":"a","fileName":"a.exe"}},)"
     R"({"edition":"Standard","executable":{"directoryPath":"b","fileName":"b.exe"}}],)"
     R"("gameId":"g2","platform":"steam","fallback":"x"})",
     "ConfigurationParsingError: The Launcher game configuration contains a duplicate edition 'Standard'."},
    {"Revision2ElementNotAnObjectBeforeAnyFieldIsRead", R"({"revision":2,"editions":[{},5]})",
     "ConfigurationParsingError: The value '1' in 'Launcher game configuration editions' is not an object: "
     "5"},
    {"Revision2EditionsNotAnArray", R"({"revision":2,"editions":{"edition":"a"}})",
     "ConfigurationParsingError: The value 'editions' in 'Launcher game configuration editions' is not an "
     R"(array: {"edition":"a"})"},
    {"Revision2ExecutableNotAnObject", R"({"revision":2,"editions":[{"edition":"a","executable":"a.exe"}]})",
     "ConfigurationParsingError: The value 'executable' in 'Launcher game configuration edition executable' "
     "is "
     R"(not an object: "a.exe")"},
    {"Revision2MissingFileName",
     R"({"revision":2,"editions":[{"edition":"a","executable":{"directoryPath":"bin"}}]})",
     "ConfigurationParsingError: Failed to locate JSON field 'fileName'. Launcher game configuration edition "
     R"(executable file-name: {"directoryPath":"bin"})"},
    {"Revision2EmptyDirectoryPath",
     R"({"revision":2,"editions":[{"edition":"a","executable":{"directoryPath":"","fileName":"a.exe"}}]})",
     "PathError: Failed performing an operation upon the path ''.\nSpecific Reason: The path cannot be "
     "empty."},
    {"Revision2MissingFallback",
     R"({"revision":2,"editions":[)"
     R"({"edition":"a","executable":{"directoryPath":"bin","fileName":"a.exe"}}],)"
     R"("gameId":"g2","platform":"steam"})",
     "ConfigurationParsingError: Failed to locate JSON field 'fallback'. Launcher game configuration "
     "fallback "
     R"(edition: {"editions":[{"edition":"a","executable":{"directoryPath":"bin","fileName":"a.exe"}}],)"
     R"("gameId":"g2","platform":"steam","revision":2})"},

    // Revision 3.
    {"Revision3",
     R"({"revision":3,"executables":[)"
     R"({"description":"Game","executable":{"directoryPath":"bin","fileName":"game.exe"}},)"
     R"({"description":" Game ","executable":{"directoryPath":"bin","fileName":"spaced.exe"}}],)"
     R"("gameId":"g3","platform":"steam","fallback":"Nothing","editions":[)"
     R"({"name":"Deluxe","dlcs":[{"dlc":"B","path":"dlc/b"},{"dlc":"A","path":"dlc/a"}]},)"
     R"({"name":"Base","dlcs":[{"dlc":"A","path":"dlc/a"}]},)"
     R"({"name":"Base","dlcs":[{"dlc":"C","path":"dlc/c"}]},)"
     R"({"name":"Base","dlcs":[{"dlc":"A","path":"dlc/a"},{"dlc":"C","path":"dlc/c"}]}]})",
     "r3 game=g3 platform=steam fallback=Nothing exe={[ Game :bin/spaced.exe],[Game:bin/game.exe]} "
     "editions={[Base:A=dlc/a],[Base:A=dlc/a,C=dlc/c],[Deluxe:A=dlc/a,B=dlc/b]}"},
    {"Revision3WithoutEditions",
     R"({"revision":3,"executables":[)"
     R"({"description":"Game","executable":{"directoryPath":".","fileName":"g.exe"}}],)"
     R"("gameId":"g3","platform":"steam","fallback":"Game"})",
     "r3 game=g3 platform=steam fallback=Game exe={[Game:./g.exe]} editions={}"},
    {"Revision3EmptyEditions",
     R"({"revision":3,"executables":[)"
     R"({"description":"Game","executable":{"directoryPath":".","fileName":"g.exe"}}],)"
     R"("gameId":"g3","platform":"steam","fallback":"Game","editions":[]})",
     "r3 game=g3 platform=steam fallback=Game exe={[Game:./g.exe]} editions={}"},
    {"Revision3EditionsNotAnArray",
     R"({"revision":3,"executables":[)"
     R"({"description":"Game","executable":{"directoryPath":".","fileName":"g.exe"}}],)"
     R"("gameId":"g3","platform":"steam","fallback":"Game","editions":"none"})",
     "ConfigurationParsingError: The value 'editions' in 'Launcher game configuration editions' is not an "
     "array: "
     R"("none")"},
    {"Revision3NoExecutables", R"({"revision":3,"executables":[]})",
     "ConfigurationParsingError: The launcher game configuration contains no executables."},
    {"Revision3BlankDescriptionBeforeItsExecutable",
     R"({"revision":3,"executables":[{"description":"   "}]})",
     "ConfigurationParsingError: The Launcher game configuration contains an empty executable description, ' "
     "  '."},
    {"Revision3DuplicateDescription",
     R"({"revision":3,"executables":[)"
     R"({"description":"Game","executable":{"directoryPath":"a","fileName":"a"}},)"
     R"({"description":"Game","executable":{"directoryPath":"b","fileName":"b"}}]})",
     "ConfigurationParsingError: The Launcher game configuration contains a duplicate executable, 'Game'."},
    {"Revision3DuplicateOnlyAfterItsExecutableIsValid",
     R"({"revision":3,"executables":[)"
     R"({"description":"Game","executable":{"directoryPath":"a","fileName":"a"}},)"
     R"({"description":"Game","executable":{"directoryPath":"b"}}]})",
     "ConfigurationParsingError: Failed to locate JSON field 'fileName'. Launcher game configuration "
     "executable "
     R"(file-name: {"directoryPath":"b"})"},
    {"Revision3DuplicateDlc",
     R"({"revision":3,"executables":[)"
     R"({"description":"Game","executable":{"directoryPath":".","fileName":"g.exe"}}],)"
     R"("gameId":"g3","platform":"steam","fallback":"Game","editions":[)"
     R"({"name":"Gold","dlcs":[{"dlc":"A","path":"a"}]},)"
     R"({"name":"Deluxe","dlcs":[{"dlc":"A","path":"a"},{"dlc":"A","path":"b"}]}]})",
     "ConfigurationParsingError: The Launcher game configuration contains a duplicate DLC 'A' in the edition "
     "'Deluxe'."},
    {"Revision3EditionWithoutDlcs",
     R"({"revision":3,"executables":[)"
     R"({"description":"Game","executable":{"directoryPath":".","fileName":"g.exe"}}],)"
     R"("gameId":"g3","platform":"steam","fallback":"Game","editions":[)"
     R"({"name":"Gold","dlcs":[]}]})",
     "ConfigurationParsingError: A game edition must have DLCs."},
    {"Revision3BlankEditionName",
     R"({"revision":3,"executables":[)"
     R"({"description":"Game","executable":{"directoryPath":".","fileName":"g.exe"}}],)"
     R"("gameId":"g3","platform":"steam","fallback":"Game","editions":[)"
     R"({"name":" \t","dlcs":[{"dlc":"A","path":"a"}]}]})",
     "ConfigurationParsingError: The name of a game edition cannot be empty."},
    {"Revision3BlankDlcName",
     R"({"revision":3,"executables":[)"
     R"({"description":"Game","executable":{"directoryPath":".","fileName":"g.exe"}}],)"
     R"("gameId":"g3","platform":"steam","fallback":"Game","editions":[)"
     R"({"name":"Gold","dlcs":[{"dlc":"  ","path":"a"}]}]})",
     "ConfigurationParsingError: The name of a DLC cannot be empty."},
    {"Revision3DlcWithoutPath",
     R"({"revision":3,"executables":[)"
     R"({"description":"Game","executable":{"directoryPath":".","fileName":"g.exe"}}],)"
     R"("gameId":"g3","platform":"steam","fallback":"Game","editions":[)"
     R"({"name":"Gold","dlcs":[{"dlc":"A"}]}]})",
     "ConfigurationParsingError: Failed to locate JSON field 'path'. Launcher game configuration DLC path: "
     R"({"dlc":"A"})"},
    {"Revision3ForbiddenCharacterInDlcPath",
     R"({"revision":3,"executables":[)"
     R"({"description":"Game","executable":{"directoryPath":".","fileName":"g.exe"}}],)"
     R"("gameId":"g3","platform":"steam","fallback":"Game","editions":[)"
     R"({"name":"Gold","dlcs":[{"dlc":"A","path":"dlc<a>"}]}]})",
     "PathError: Failed performing an operation upon the path 'dlc<a>'.\nSpecific Reason: Cannot contain the "
     "file-system illegal character '<'."},
};

INSTANTIATE_TEST_SUITE_P(Documents, LauncherConfigurationTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

class LauncherConfigurationFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  file_system::Path write(const char* json) {
    QFile file(folder_.filePath(QStringLiteral("launcher-configuration.json")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    return file_system::Path(folder_.path().toStdString());
  }

  QTemporaryDir folder_;
};

TEST_F(LauncherConfigurationFileTest, LogsTheFileAndEachFieldAsItIsRead) {
  const file_system::Path folder =
      write(R"({"revision":3,"executables":[)"
            R"({"description":"Game","executable":{"directoryPath":"bin","fileName":"g.exe"}}],)"
            R"("gameId":"g3","platform":"steam","fallback":"Game",)"
            R"("editions":[{"name":"Gold","dlcs":[{"dlc":"A","path":"a"}]}]})");
  testing::LogCapture capture;
  readLauncherConfiguration(folder);

  std::vector<std::string> texts;
  for (const auto& line : capture.lines()) texts.push_back(line.text.substr(line.text.find("]: ") + 3));
  const std::vector<std::string> expected{
      fmt::format("Reading the launcher game configuration file '{}/launcher-configuration.json'.",
                  folder.string()),
      "Read the revision '3' from the game configuration file.",
      "Read 1 executables from the game configuration file.",
      "Read 'Game' that executes 'bin/g.exe' from the game configuration file.",
      "Read the initial game ID 'g3' from the game configuration file.",
      "Read the initial game platform 'steam' from the game configuration file.",
      "Read the fallback edition 'Game' from the game configuration file.",
      "Read the edition 'Gold' from the game configuration file.",
      "Read 1 DLCs from the game configuration file.",
      "Read 'A' DLC that is located in 'a' from the game configuration file.",
  };
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(capture.lines().front().priority, Poco::Message::PRIO_INFORMATION);
  EXPECT_EQ(capture.lines().back().priority, Poco::Message::PRIO_TRACE);
}

TEST_F(LauncherConfigurationFileTest, TellsAnAbsentEditionListFromAnEmptyOne) {
  constexpr const char* kPrefix =
      R"({"revision":3,"executables":[)"
      R"({"description":"Game","executable":{"directoryPath":"bin","fileName":"g.exe"}}],)"
      R"("gameId":"g3","platform":"steam","fallback":"Game")";
  {
    const file_system::Path folder = write(fmt::format("{}}}", kPrefix).c_str());
    testing::LogCapture capture;
    readLauncherConfiguration(folder);
    EXPECT_TRUE(capture.contains("The game configuration file does not define any editions."));
  }
  {
    const file_system::Path folder = write(fmt::format(R"({},"editions":[]}})", kPrefix).c_str());
    testing::LogCapture capture;
    readLauncherConfiguration(folder);
    EXPECT_TRUE(capture.contains("The game configuration file does not contain any editions."));
  }
}

TEST_F(LauncherConfigurationFileTest, CountsAnEmptyEditionListBeforeFailing) {
  const file_system::Path folder = write(R"({"revision":2,"editions":[]})");
  testing::LogCapture capture;
  EXPECT_THROW(readLauncherConfiguration(folder), ConfigurationParsingError);
  EXPECT_TRUE(capture.contains("Read 0 editions from the game configuration file."));
}

// Conversion failures keep the JSON library's reason as their root exception.
TEST_F(LauncherConfigurationFileTest, ConversionErrorsCarryTheLibraryReason) {
  const struct {
    const char* json;
    const char* rootException;
  } cases[] = {
      {R"({"revision":300})", "Value too large. (Out of range)"},
      {R"({"revision":"two"})", "Not a valid unsigned integer: two (Syntax error)"},
      {R"({"executablePath":"g.exe","gameId":null,"platform":"steam"})",
       "Can not convert empty value. (Invalid access)"},
  };
  for (const auto& testCase : cases) {
    const file_system::Path folder = write(testCase.json);
    try {
      readLauncherConfiguration(folder);
      ADD_FAILURE() << testCase.json << " was read";
    } catch (const error_handling::TracedError& error) {
      EXPECT_EQ(error.rootExceptionText(), testCase.rootException) << testCase.json;
    }
  }
}

TEST_F(LauncherConfigurationFileTest, AFileOverTheLimitIsNotRead) {
  std::string content = R"({"executablePath":"g.exe","gameId":"g","platform":"steam"})";
  content.resize(16 * 1024 * 1024 + 1, ' ');
  const file_system::Path folder = write(content.c_str());
  const std::string path = folder.string() + "/launcher-configuration.json";
  try {
    readLauncherConfiguration(folder);
    ADD_FAILURE() << "read";
  } catch (const ConfigurationParsingError& error) {
    EXPECT_EQ(error.message(), "Failed to read the launcher game configuration file '" + path + "'.");
    EXPECT_NE(error.rootExceptionText().find("The file holds 16777217 bytes, more than the 16777216 bytes allowed."),
              std::string::npos)
        << error.rootExceptionText();
  }

  content.resize(16 * 1024 * 1024);
  EXPECT_NO_THROW(readLauncherConfiguration(write(content.c_str())));
}

}  // namespace
}  // namespace lum::configuration
