#include "tarvek/debugger/core/typecheck.hpp"

namespace tarvek::debugger::core {

std::string tcErrorText(const michelson::type_check::TcError& e) { return michelson::type_check::buildTcError(e); }

}  // namespace tarvek::debugger::core
