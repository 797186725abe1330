// The TcError documents and debug text, instantiated for ExpandedOp: an object of their own, as
// the rest of the errors' code takes about as long to compile.
#include "tarvek/michelson/type_check/error_impl.hpp"

namespace tarvek::michelson::type_check {

template util::Doc renderTcError(util::RenderContext, const TcError&);
template std::string buildTcError(const TcError&);
template void showsPrec(std::string&, int, const TcError&);

}  // namespace tarvek::michelson::type_check
