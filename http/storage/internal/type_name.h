#pragma once

#include <string>
#include <typeinfo>

namespace lum::sql_fundamentals::internals {

// The name of the type as source code writes it ("lum::etags_caching::ETag"), not the compiler's
// encoded form.
std::string readableTypeName(const std::type_info& type);

}  // namespace lum::sql_fundamentals::internals
