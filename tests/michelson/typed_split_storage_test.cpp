/*
 * Checks how a storage value is divided into a heavy part that stays a value and an instruction
 * that rebuilds the whole around it. Each value goes through split, shape turns the resulting
 * variant into one line of text, and that line is compared with one assembled from the same
 * instruction constructors. A failure therefore shows both instruction sequences in readable form.
 * The map case follows the table because its expected code needs several named pieces, and the
 * last checks read the scopes that the text leaves out.
 */
#include <gtest/gtest.h>

#include <string>

#include "tarvek/michelson/typed/split_storage.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace typed_split_storage_test {

using namespace tarvek::michelson;
using namespace tarvek::michelson::typed;
// The typed instruction, not the macro of the same name (for batches that also see macro.hpp).
using tarvek::michelson::typed::Seq;

T bmT() { return TBigMap(TNat(), TInt()); }
ValueP bm(int id) { return VBigMap(TNat(), TInt(), Integer(id), PMap{}); }
std::string text(const InstrP& i) { return showInstr(*i); }
// Scope and default annotations are both taken from the value's own type, so the pushed type
// cannot disagree with the value.
InstrP push(ValueP v) { return AnnPUSH(ConstantScope{v->type}, defaultAnns(InstrOp::AnnPUSH, {v->type}), v); }
InstrP pl(InstrOp op) { return plainShared(op); }
InstrP none(T t) { return AnnNONE(t, defaultAnns(InstrOp::AnnNONE, {t})); }
InstrP nil(T t) { return AnnNIL(t, defaultAnns(InstrOp::AnnNIL, {t})); }
PushableStorageSplit split(const ValueP& v) { return splitStorage(StorageScope{v->type}, v); }

// The leading word keeps the three alternatives distinct in the text. std::get throws if the
// variant holds neither of the first two nor PartlyPushableStorage.
std::string shape(const PushableStorageSplit& s) {
  if (const auto* c = std::get_if<ConstantStorage>(&s)) return "constant " + tarvek::util::show(c->value);
  if (const auto* p = std::get_if<PushableValueStorage>(&s)) return "pushable " + text(p->instr);
  const auto& q = std::get<PartlyPushableStorage>(s);
  return "partly " + tarvek::util::show(q.heavy) + " " + text(q.instr);
}

TEST(SplitStorage, Cases) {
  ValueP five = VNat(5);
  T optBm = TOption(bmT());
  ValueP m = bm(0);
  struct Case {
    const char* name;
    ValueP v;
    std::string want;
  };
  // The wanted code starts with the heavy value on top of the stack. For a big map paired with 5,
  // DIP pushes 5 beneath the map, Nop leaves the map as it is, and PAIR joins them with the map on
  // the left. Two big maps arrive as one heavy pair, so UNPAIR comes first. A none or an empty
  // list of big maps holds no map, yet its type rules out a constant, so an instruction builds it.
  const Case cases[] = {
      {"nat", five, "constant " + tarvek::util::show(five)},
      {"big map", m, "partly " + tarvek::util::show(m) + " " + text(Nop())},
      {"big map and 5", VPair(m, five),
       "partly " + tarvek::util::show(m) + " " + text(Seq(DIP(push(five)), Seq(Nop(), pl(InstrOp::AnnPAIR))))},
      {"two big maps", VPair(bm(1), bm(2)),
       "partly " + tarvek::util::show(VPair(bm(1), bm(2))) + " " +
           text(Seq(pl(InstrOp::AnnUNPAIR), Seq(DIP(Nop()), Seq(Nop(), pl(InstrOp::AnnPAIR)))))},
      {"no big map", VOption(bmT(), nullptr), "pushable " + text(none(bmT()))},
      {"some big map", VOption(bmT(), m),
       "partly " + tarvek::util::show(m) + " " + text(Seq(Nop(), pl(InstrOp::AnnSOME)))},
      {"empty list", VList(bmT(), std::vector<ValueP>{}), "pushable " + text(nil(bmT()))},
      {"one big map in a list", VList(bmT(), std::vector<ValueP>{m}),
       "partly " + tarvek::util::show(VList(bmT(), std::vector<ValueP>{m})) + " " + text(Nop())},
      {"two nones", VList(optBm, std::vector<ValueP>{VOption(bmT(), nullptr), VOption(bmT(), nullptr)}),
       "pushable " + text(Seq(Seq(nil(optBm), Seq(none(bmT()), pl(InstrOp::AnnCONS))), Seq(none(bmT()), pl(InstrOp::AnnCONS))))},
      {"left beside a big map", VLeft(TNat(), bmT(), VNat(3)),
       "pushable " + text(Seq(push(VNat(3)), AnnLEFT(bmT(), defaultAnns(InstrOp::AnnLEFT, {bmT()}))))},
      {"left beside unit", VLeft(TNat(), TUnit(), VNat(3)), "constant " + tarvek::util::show(VLeft(TNat(), TUnit(), VNat(3)))},
      {"set", VSet(TNat(), PSet::fromUnsorted({VNat(1)})), "constant " + tarvek::util::show(VSet(TNat(), PSet::fromUnsorted({VNat(1)})))},
  };
  for (const auto& c : cases) EXPECT_EQ(shape(split(c.v)), c.want) << c.name;

  T mapT = TMap(TNat(), optBm);
  // Entries are given as 2 then 1, while the expected code inserts 1 then 2, so the result must
  // follow key order.
  ValueP map = VMap(TNat(), optBm, PMap::fromUnsorted({{VNat(2), VOption(bmT(), nullptr)}, {VNat(1), VOption(bmT(), nullptr)}}));
  InstrP update = AnnUPDATE(mapT, defaultAnns(InstrOp::AnnUPDATE));
  // UPDATE takes an option: SOME stores the none as the entry's value, while a bare none would
  // mean removal.
  InstrP noneSome = Seq(none(bmT()), pl(InstrOp::AnnSOME));
  InstrP empty = AnnEMPTY_MAP(TNat(), optBm, Comparable{TNat()}, defaultAnns(InstrOp::AnnEMPTY_MAP, {TNat(), optBm}));
  EXPECT_EQ(shape(split(map)), "pushable " + text(Seq(Seq(empty, Seq(noneSome, Seq(push(VNat(1)), update))),
                                                      Seq(noneSome, Seq(push(VNat(2)), update)))));
  PushableStorageSplit two = split(VPair(bm(1), bm(2)));
  const auto& p = std::get<PartlyPushableStorage>(two);
  // Both components are heavy here, so the heavy type and the full storage type coincide.
  EXPECT_EQ(p.heavyScope.sing, TPair(bmT(), bmT()));
  EXPECT_EQ(p.scope.sing, TPair(bmT(), bmT()));
}

}  // namespace typed_split_storage_test
}  // namespace
