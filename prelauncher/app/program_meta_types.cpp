#include "prelauncher/app/program_meta_types.h"

#include "foundation/fundamentals/register_meta_types.h"
#include "http/values/meta_types.h"
#include "prelauncher/app/identifier_meta_types.h"
#include "telemetry/problem_reports/report_id.h"

namespace lum::prelauncher {

void registerProgramMetaTypes() {
  fundamentals::registerMetaTypes();
  http::registerMetaTypes();
  fundamentals::registerMetaType<problem_reports::ReportId>("lum::problem_reports::ReportId",
                                                             {"problem_reports::ReportId"});
  environment::registerIdentifierMetaTypes();
}

}  // namespace lum::prelauncher
