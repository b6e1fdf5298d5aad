#pragma once

#include <Poco/JSON/Object.h>

#include <stdexcept>
#include <string>

#include "telemetry/problem_reports/problem_report.h"
#include "tests/support/temporary_user_folders.h"

namespace lum::problem_reports::testing {

// Points the store client's folders at empty folders, so the process runs as production with no
// settings of the machine's own.
inline void isolateFromStoreClient() { lum::testing::TemporaryUserFolders::forTheProcess(); }

// A report with one detail of its own, a veto and a way to make its JSON fail.
class TestReport final : public ProblemReport {
 public:
  enum class Details { kWritten, kStandardFailure, kOtherFailure };

  TestReport(const std::string& type, const std::string& subtype, Details details = Details::kWritten,
             bool send = true)
      : ProblemReport(type, subtype), details_(details), send_(send) {}

  bool shouldSend() const override { return send_; }

 protected:
  void writeDetails(Poco::JSON::Object& data) const override {
    if (details_ == Details::kStandardFailure) throw std::runtime_error("No details today.");
    if (details_ == Details::kOtherFailure) throw 42;
    data.set("detail", "value");
  }

 private:
  Details details_;
  bool send_;
};

}  // namespace lum::problem_reports::testing
