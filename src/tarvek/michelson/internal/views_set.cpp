/*
 * Prints the duplicate-name error of a views set, either as a readable message or in constructor
 * form, by appending to a string the caller owns.
 */
#include "tarvek/michelson/internal/views_set.hpp"

namespace tarvek::michelson::internal {

void buildViewsSetError(std::string& out, const ViewsSetError& e) {
  out += "Duplicated view name '";
  out += e.name.unViewName;
  out += '\'';
}

std::string renderViewsSetError(const ViewsSetError& e) {
  std::string out;
  buildViewsSetError(out, e);
  return out;
}

void showsPrec(std::string& out, int prec, const ViewsSetError& e) {
  util::showCon(out, prec, "DuplicatedViewName", e.name);
}

}  // namespace tarvek::michelson::internal
