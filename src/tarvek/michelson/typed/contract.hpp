#pragma once
// Typed contracts and their on-chain views.

#include <memory>

#include "tarvek/michelson/internal/view_name.hpp"
#include "tarvek/michelson/internal/views_set.hpp"
#include "tarvek/michelson/typed/annotation.hpp"
#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/michelson/untyped/contract.hpp"

namespace tarvek::michelson::typed {

// The annotated parameter type and the root field annotation of a contract.
struct ParamNotes {
  Notes pnNotes;
  FieldAnn pnRootAnn;
  friend bool operator==(const ParamNotes&, const ParamNotes&) = default;
};
inline ParamNotes UnsafeParamNotes(Notes n, FieldAnn root) { return {n, std::move(root)}; }

// A typed view: argument and return types as written, code from pair arg storage to ret.
struct View {
  ViewName vName;
  Notes vArgument;
  Notes vReturn;
  InstrP vCode;
  std::optional<SrcPos> vCodeAt = std::nullopt;  // where the code's braces open, when it was parsed
};
// Views of any argument and return type.
struct SomeView {
  std::shared_ptr<const View> view;
  const View& operator*() const { return *view; }
  const View* operator->() const { return view.get(); }
};
using ViewsSet = internal::ViewsSetF<SomeView>;

struct Contract {
  ParameterScope paramScope;
  StorageScope storageScope;
  InstrP cCode;  // pair param storage -> pair (list operation) storage
  ParamNotes cParamNotes;
  Notes cStoreNotes;
  ViewsSet cViews;
  untyped::EntriesOrder cEntriesOrder{};  // the blocks' written positions
};

// A typed contract of any parameter and storage type.
struct SomeContract {
  std::shared_ptr<const Contract> contract;
};
// A typed contract with a storage value of its storage type.
struct SomeContractAndStorage {
  StorageScope storageScope;
  ParameterScope paramScope;
  std::shared_ptr<const Contract> contract;
  ValueP storage;
};

// Debug texts; code through the instruction text hook of lambda code (value.hpp).
void showsPrecView(std::string& out, int prec, const View& v);
void showsPrecSomeView(std::string& out, int prec, const SomeView& v);
void showsPrecViewsSet(std::string& out, int prec, const ViewsSet& s);
// "Contract {cCode = ContractCode {unContractCode = ...}, cParamNotes = ..., cEntriesOrder = ...}".
void showsPrecTypedContract(std::string& out, int prec, const Contract& c);
// "SomeContract (Contract {...})".
void showsPrec(std::string& out, int prec, const SomeContract& c);
// "SomeContractAndStorage (Contract {...}) <storage>"; the scope records print nothing.
void showsPrec(std::string& out, int prec, const SomeContractAndStorage& c);

}  // namespace tarvek::michelson::typed
