#include "prelauncher/app/identifier_meta_types.h"

#include <QMetaType>

#include "foundation/environment/lum_identifiers.h"

namespace lum::environment {

void registerIdentifierMetaTypes() {
  qRegisterMetaType<LumGameId>("lum::environment::LumGameId");
  qRegisterMetaType<LumDlcId>("lum::environment::LumDlcId");
  qRegisterMetaType<LumGoodieId>("lum::environment::LumGoodieId");
}

}  // namespace lum::environment
