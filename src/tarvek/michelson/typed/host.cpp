#include "tarvek/michelson/typed/host.hpp"

#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::typed::host {

void isoMismatch(const char* conversion, const Value& v) {
  util::internalError(std::string(conversion) + ": unexpected value " +
                      std::string(valueKindName(v.kind)));
}

}  // namespace tarvek::michelson::typed::host
