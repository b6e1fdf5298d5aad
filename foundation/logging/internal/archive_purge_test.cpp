#include "foundation/logging/internal/archive_purge.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace lum::service_library::internals {
namespace {

namespace fs = std::filesystem;

constexpr char kLog[] = "RADeveveveroru.log";

struct AgedFile {
  std::string name;
  int ageInSeconds;
};

// `.0` ... `.<count - 1>`, each a second older than the one before, or all of one age.
std::vector<AgedFile> numberedArchives(int count, bool sameAge = false) {
  std::vector<AgedFile> archives;
  for (int number = 0; number < count; ++number) {
    std::string name = kLog;
    name += '.';
    name += std::to_string(number);
    archives.push_back({std::move(name), sameAge ? 7 : number});
  }
  return archives;
}

std::set<std::string> names(const std::vector<AgedFile>& files) {
  std::set<std::string> result;
  for (const AgedFile& file : files) result.insert(file.name);
  return result;
}

std::set<std::string> numberedNames(int count) { return names(numberedArchives(count)); }

std::set<std::string> joined(std::set<std::string> left, const std::set<std::string>& right) {
  left.insert(right.begin(), right.end());
  return left;
}

struct PurgeCase {
  const char* name;
  std::vector<AgedFile> files;
  std::size_t count;
  std::set<std::string> survivors;
};

const std::vector<AgedFile> kOthers = {{kLog, 0},
                                       {"RADeveveveroru-Timer.log.0", 900},
                                       {"RADeveveveroru-Timer.log", 900},
                                       {"RADeveveveroru.logX", 900},
                                       {"other.log.0", 900}};

std::vector<AgedFile> withOthers(std::vector<AgedFile> files) {
  files.insert(files.end(), kOthers.begin(), kOthers.end());
  return files;
}

const PurgeCase kCases[] = {
    {"FewerThanTheCountAllStay", withOthers(numberedArchives(3)), 10,
     joined(numberedNames(3), names(kOthers))},
    {"AsManyAsTheCountAllStay", withOthers(numberedArchives(10)), 10,
     joined(numberedNames(10), names(kOthers))},
    {"OfAThousandTheNewestStay", withOthers(numberedArchives(1000)), 10,
     joined(numberedNames(10), names(kOthers))},
    {"TheTimeRulesOverTheNumber",
     {{"RADeveveveroru.log.0", 50}, {"RADeveveveroru.log.1", 1}, {"RADeveveveroru.log.2", 2},
      {"RADeveveveroru.log.3", 3}},
     2,
     {"RADeveveveroru.log.1", "RADeveveveroru.log.2"}},
    // Numbers, not texts: .10 was archived before .9.
    {"EqualTimesGoByTheNumberHighestFirst", numberedArchives(30, true), 5, numberedNames(5)},
    {"EveryNameThatPocoTakesForAnArchiveCounts",
     withOthers({{"RADeveveveroru.log.old", 100},
                 {"RADeveveveroru.log.1.gz", 90},
                 {"RADeveveveroru.log.0", 1},
                 {"RADeveveveroru.log.1", 2}}),
     2, joined({"RADeveveveroru.log.0", "RADeveveveroru.log.1"}, names(kOthers))},
    {"OfEqualTimesNumberedArchivesAreOlderThanOthers",
     {{"RADeveveveroru.log.new", 5}, {"RADeveveveroru.log.3", 5}, {"RADeveveveroru.log.0", 1}},
     2,
     {"RADeveveveroru.log.new", "RADeveveveroru.log.0"}},
    {"ACountOfOneKeepsTheNewest", numberedArchives(4), 1, numberedNames(1)},
};

void PrintTo(const PurgeCase& testCase, std::ostream* stream) { *stream << testCase.name; }

class ArchivePurgeTest : public ::testing::TestWithParam<PurgeCase> {
 protected:
  std::set<std::string> namesInFolder() const {
    std::set<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder_.path().toStdString())) {
      result.insert(entry.path().filename().string());
    }
    return result;
  }

  QTemporaryDir folder_;
};

TEST_P(ArchivePurgeTest, TheNewestArchivesUpToTheCountStayAndNothingElseIsTouched) {
  const PurgeCase& testCase = GetParam();
  ASSERT_TRUE(folder_.isValid());
  const fs::path folder = folder_.path().toStdString();
  const auto now = fs::file_time_type::clock::now();
  for (const AgedFile& file : testCase.files) {
    std::ofstream(folder / file.name) << file.name;
    fs::last_write_time(folder / file.name, now - std::chrono::seconds(file.ageInSeconds));
  }

  purgeArchivesBeyond(file_system::Path((folder / kLog).string()), testCase.count);

  EXPECT_EQ(namesInFolder(), testCase.survivors);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchivePurgeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lum::service_library::internals
