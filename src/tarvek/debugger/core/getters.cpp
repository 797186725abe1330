/*
 * Writes a stack cell in record form, adding parentheses when the precedence asks for them; the
 * cell's value must not be null.
 */
#include "tarvek/debugger/core/getters.hpp"

#include "tarvek/util/show.hpp"

namespace tarvek::debugger::core {

void showsPrec(std::string& out, int prec, const SomeStackElem& e) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "SomeStackElem (StkEl {seValue = ";
    michelson::typed::showsPrec(out, 0, *e.value);
    out += "})";
  });
}

}  // namespace tarvek::debugger::core
