#pragma once
// The kind-erased documentation item and grouping that typed code carries as data. The rest of
// the documentation model (item kinds, sections, rendering) is doc.hpp; code that only carries
// these values along needs nothing more than this header.

#include <functional>
#include <memory>
#include <string>

namespace tarvek::michelson {

class DocItem;
struct SubDoc;

// An item of some kind, held as the kind's value behind its interface.
using DocItemValue = std::shared_ptr<const void>;

// An item of any kind together with its kind's interface. No equality or order of its own.
struct SomeDocItem {
  const DocItem* docItem = nullptr;
  DocItemValue item;
};

// Wraps a whole sub-documentation into one item. A name stands for the grouping that puts the
// sub-documentation under a DName of that name.
struct ItemGrouping {
  using Fn = std::function<SomeDocItem(const SubDoc&)>;
  std::shared_ptr<const Fn> fn;

  ItemGrouping() = default;
  explicit ItemGrouping(Fn f);
  ItemGrouping(std::string name);  // NOLINT: a name is a grouping
  ItemGrouping(const char* name) : ItemGrouping(std::string(name)) {}  // NOLINT
  SomeDocItem operator()(const SubDoc& sub) const;
};

void showsPrec(std::string& out, int prec, const SomeDocItem&);
void showsPrec(std::string& out, int prec, const ItemGrouping&);

}  // namespace tarvek::michelson
