// The instructions that read the chain environment, the cryptographic ones, the operations a
// contract emits, tickets, timelock chests and the unsupported Sapling instructions.

#include <gmpxx.h>

#include "tarvek/michelson/interpret/ops.hpp"
#include "tarvek/michelson/typed/operation.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/tezos/crypto.hpp"
#include "tarvek/tezos/crypto/bls12381.hpp"
#include "tarvek/tezos/crypto/hash.hpp"
#include "tarvek/tezos/crypto/timelock.hpp"

namespace tarvek::michelson::interp {

using typed::InstrOp;
using typed::ValueKind;

namespace {

// The entrypoint name is empty unless a caller gives one, and the callers here (CREATE_CONTRACT,
// SELF_ADDRESS, SOURCE and SENDER) leave it empty.
ValueP addressValue(const tezos::KindedAddress& a, untyped::EpName ep = {}) {
  return typed::VAddress(typed::EpAddress{tezos::Address(a), std::move(ep)});
}

// Advances the counter first and returns the new value, so a state at 4 yields 5 and the next call
// yields 6. Each operation built below takes its own number from here, which keeps two otherwise
// equal operations apart.
GlobalCounter bumpCounter(InterpreterState& st) {
  st.isGlobalCounter.unGlobalCounter += 1;
  return st.isGlobalCounter;
}

// The last stage of CONTRACT: the contract value of the target when its entrypoint takes P.
ValueP mkContractValue(T p, typed::ParameterScope sigma, const tezos::KindedAddress& k,
                       const untyped::EpName& ep, const typed::ParamNotes& pn) {
  std::optional<typed::MkEntrypointCallRes> found;
  // An absent name and "default" mean the same entrypoint, so both are looked up under the empty
  // name. If that finds nothing, the call goes to the root of the whole parameter type, so this
  // branch cannot end without a match.
  if (ep.unEpName.empty() || ep.unEpName == "default") {
    found = typed::mkEntrypointCall(sigma, untyped::EpName{}, pn);
    if (!found)
      found = typed::MkEntrypointCallRes{sigma, pn.pnNotes, typed::unsafeEpcCallRoot(sigma)};
  } else {
    // A named entrypoint has no such fallback: if the lookup fails the result is null, which
    // evalContract turns into None.
    found = typed::mkEntrypointCall(sigma, ep, pn);
    if (!found) return nullptr;
  }
  // The argument type must equal the one the instruction asks for. An entrypoint taking nat gives
  // null, and so None, when p is int.
  if (found->argScope.sing != p) return nullptr;
  auto epc = std::make_shared<const typed::SomeEntrypointCallT>(
      typed::SomeEntrypointCallT{sigma, found->call});
  return typed::VContract(p, tezos::Address(k), std::move(epc));
}

// Replaces the address on top with Some contract or None; a missing contract or a type mismatch is
// None, not a failed step. The references a and k point into the value held by s, so s may be
// replaced only after their last use.
bool evalContract(const Instr& i, Stack& s, OpContext& ctx) {
  const typed::EpAddress& a = top(s)->address();
  Stack rest = below(s);
  T p = i.ty1;
  ValueP none = typed::VOption(typed::TContract(p), nullptr);
  // The instruction's entrypoint name is used if it has one, otherwise the one in the address.
  // With foo on the instruction and a bare address, e is foo; with a bare instruction and an
  // address ending in %bar, e is bar.
  untyped::EpName e = i.get<typed::EpNameField>().unEpName.empty()
                          ? a.eaEntrypoint
                          : untyped::EpName{i.get<typed::EpNameField>().unEpName};
  // A name on both sides gives None even when the two agree, so foo with foo is None as well.
  if (!i.get<typed::EpNameField>().unEpName.empty() && !a.eaEntrypoint.unEpName.empty()) {
    s = push(std::move(none), std::move(rest));
    return true;
  }
  const tezos::KindedAddress& k = a.eaAddress.value;
  ValueP result;
  switch (k.kind) {
    case tezos::AddressKind::AddressKindSmartRollup:
      ctx.failure = MichelsonUnsupported{"sr1 addresses with CONTRACT"};
      return false;
    case tezos::AddressKind::AddressKindImplicit:
      // An implicit account has no script to look up, so the parameter scope is made from p
      // itself, with notes that carry no annotations. Types other than unit and ticket leave
      // result null and end as None.
      if (p.kind() == typed::TKind::TUnit || p.kind() == typed::TKind::TTicket)
        result = mkContractValue(p, typed::ParameterScope{p}, k, e, typed::paramNotesWithoutAnns(p));
      break;
    case tezos::AddressKind::AddressKindContract: {
      std::optional<ContractState> cs;
      // The environment may come without a lookup function. In that case, or when the lookup finds
      // no contract, cs stays empty and the answer is None.
      if (ctx.env.envContractLookup) cs = ctx.env.envContractLookup(k, ctx.state);
      if (cs) result = mkContractValue(p, cs->paramScope, k, e, cs->csContract->cParamNotes);
      break;
    }
  }
  s = push(result ? typed::VOption(typed::TContract(p), std::move(result)) : std::move(none),
           std::move(rest));
  return true;
}

// Reads the delegate, the balance and the initial storage, in that order from the top. d, b and g
// refer into s, so s stays untouched until the operation and the address are complete.
bool evalCreateContract(const Instr& i, Stack& s, OpContext& ctx) {
  const ValueP& d = top(s);
  const Stack& r1 = below(s);
  const ValueP& b = top(r1);
  const Stack& r2 = below(r1);
  const ValueP& g = top(r2);
  Stack rest = below(r2);
  std::optional<tezos::crypto::KeyHash> delegate;
  if (d->option()) delegate = d->option()->keyHash();
  tezos::Mutez balance = b->mutez();
  // The same number goes into the operation record and the address derivation below; bumping twice
  // would make the two disagree.
  GlobalCounter k = bumpCounter(ctx.state);
  const auto& contract = i.get<std::shared_ptr<const typed::Contract>>();
  typed::CreateContract cc{tezos::Address(ctx.env.envSelf), delegate, balance, g, contract, k};
  OperationHash h;
  try {
    // A hash supplied by the environment is used as it is, and k then tells apart two contracts
    // created under it. Otherwise the hash is computed from the contents, which can throw when the
    // storage is nested too deeply; the catch turns that into a failed step.
    h = ctx.env.envOperationHash ? *ctx.env.envOperationHash
                                 : originationOperationHash(balance, delegate, *contract, *g);
  } catch (const typed::NestedTooDeeply&) {
    return failNestedTooDeeply(i, ctx);
  }
  tezos::KindedAddress addr = typed::deriveContractAddress(h, k);
  typed::Operation op{typed::OpCreateContract{typed::ParameterScope{i.ty1},
                                              typed::StorageScope{i.ty2}, std::move(cc)}};
  // The address is pushed first, so the operation ends up on top with the new address beneath it.
  s = push(typed::VOp(std::move(op)), push(addressValue(addr), std::move(rest)));
  return true;
}

}  // namespace

bool evalChain(const Instr& i, Stack& s, OpContext& ctx) {
  using namespace typed;
  const ContractEnv& env = ctx.env;
  switch (i.op) {
    // -- contracts and views
    case InstrOp::AnnSELF:
      s = push(VContract(i.ty1, tezos::Address(env.envSelf),
                         i.get<std::shared_ptr<const SomeEntrypointCallT>>()),
               std::move(s));
      return true;
    case InstrOp::AnnCONTRACT:
      return evalContract(i, s, ctx);
    // -- operations
    case InstrOp::AnnTRANSFER_TOKENS: {
      const ValueP& p = top(s);
      const Stack& r1 = below(s);
      const ValueP& m = top(r1);
      const Stack& r2 = below(r1);
      const ValueP& c = top(r2);
      // Parameter, amount and contract lie in that order from the top. The operation only records
      // the transfer: no balance is changed here.
      GlobalCounter k = bumpCounter(ctx.state);
      Operation op{OpTransferTokens{ParameterScope{i.ty1}, TransferTokens{p, m->mutez(), c, k}}};
      s = push(VOp(std::move(op)), below(r2));
      return true;
    }
    case InstrOp::AnnSET_DELEGATE: {
      const ValueP& o = top(s);
      std::optional<tezos::crypto::KeyHash> kh;
      // None on the stack leaves kh empty, and that empty delegate is what the operation then
      // carries.
      if (o->option()) kh = o->option()->keyHash();
      GlobalCounter k = bumpCounter(ctx.state);
      s = push(VOp(Operation{OpSetDelegate{SetDelegate{std::move(kh), k}}}), below(s));
      return true;
    }
    case InstrOp::AnnCREATE_CONTRACT:
      return evalCreateContract(i, s, ctx);
    case InstrOp::AnnIMPLICIT_ACCOUNT: {
      tezos::KindedAddress a = tezos::ImplicitAddress(top(s)->keyHash());
      s = push(contractAtDefault(TUnit(), std::move(a)), below(s));
      return true;
    }
    case InstrOp::AnnEMIT: {
      const ValueP& v = top(s);
      GlobalCounter k = bumpCounter(ctx.state);
      const EmitField& ef = i.get<EmitField>();
      // Notes written on the instruction are kept; without them, blank notes are made from the
      // event type so the operation still has a full set.
      Notes notes = ef.notes ? *ef.notes : notesWithoutAnns(i.ty1);
      Operation op{OpEmit{PackedValScope{i.ty1}, Emit{ef.tag.unAnnotation, notes, v, k}}};
      s = push(VOp(std::move(op)), below(s));
      return true;
    }
    // -- environment
    case InstrOp::AnnNOW:
      s = push(VTimestamp(env.envNow), std::move(s));
      return true;
    case InstrOp::AnnAMOUNT:
      s = push(VMutez(env.envAmount), std::move(s));
      return true;
    case InstrOp::AnnBALANCE:
      s = push(VMutez(env.envBalance), std::move(s));
      return true;
    case InstrOp::AnnCHAIN_ID:
      s = push(VChainId(env.envChainId), std::move(s));
      return true;
    case InstrOp::AnnLEVEL:
      s = push(VNat(env.envLevel), std::move(s));
      return true;
    case InstrOp::AnnMIN_BLOCK_TIME:
      s = push(VNat(env.envMinBlockTime), std::move(s));
      return true;
    case InstrOp::AnnSELF_ADDRESS:
      s = push(addressValue(env.envSelf), std::move(s));
      return true;
    case InstrOp::AnnSOURCE:
      s = push(addressValue(env.envSource.value), std::move(s));
      return true;
    case InstrOp::AnnSENDER:
      s = push(addressValue(env.envSender.value), std::move(s));
      return true;
    case InstrOp::AnnVOTING_POWER: {
      // A key hash without an entry counts as zero power and is no failure.
      std::optional<Integer> p = lookupVotingPower(top(s)->keyHash(), env.envVotingPowers);
      s = push(VNat(p ? *p : Integer(0)), below(s));
      return true;
    }
    case InstrOp::AnnTOTAL_VOTING_POWER:
      s = push(VNat(sumVotingPowers(Integer(0), env.envVotingPowers)), std::move(s));
      return true;
    case InstrOp::AnnADDRESS: {
      const ContractRef& c = top(s)->contract();
      // The entrypoint name of the contract value is kept, so an address taken from a contract at
      // entrypoint foo still names foo.
      s = push(VAddress(EpAddress{c.address, c.entrypoint->call.epcName}), below(s));
      return true;
    }
    // -- crypto
    case InstrOp::AnnCHECK_SIGNATURE: {
      const ValueP& k = top(s);
      const Stack& r1 = below(s);
      const ValueP& sig = top(r1);
      const Stack& r2 = below(r1);
      const ValueP& msg = top(r2);
      // The stack holds key, signature and message from the top. A signature that does not verify
      // pushes False, and the step itself succeeds.
      bool ok = tezos::crypto::verifySignature(k->key(), sig->signature(), msg->bytes());
      s = push(VBool(ok), below(r2));
      return true;
    }
    case InstrOp::AnnSHA256:
      s = push(VBytes(tezos::crypto::sha256(top(s)->bytes())), below(s));
      return true;
    case InstrOp::AnnSHA512:
      s = push(VBytes(tezos::crypto::sha512(top(s)->bytes())), below(s));
      return true;
    case InstrOp::AnnBLAKE2B:
      s = push(VBytes(tezos::crypto::blake2b(top(s)->bytes())), below(s));
      return true;
    case InstrOp::AnnSHA3:
      s = push(VBytes(tezos::crypto::sha3(top(s)->bytes())), below(s));
      return true;
    case InstrOp::AnnKECCAK:
      s = push(VBytes(tezos::crypto::keccak(top(s)->bytes())), below(s));
      return true;
    case InstrOp::AnnHASH_KEY:
      s = push(VKeyHash(tezos::crypto::hashKey(top(s)->key())), below(s));
      return true;
    case InstrOp::AnnPAIRING_CHECK: {
      std::vector<std::pair<tezos::crypto::Bls12381G1, tezos::crypto::Bls12381G2>> pairs;
      for (const ValueP& e : top(s)->list()) {
        // g1() and g2() are read only after the kinds are confirmed. The list may be empty, and
        // checkPairing then gets an empty vector.
        if (e->kind == ValueKind::VPair && e->left()->kind == ValueKind::VBls12381G1 &&
            e->right()->kind == ValueKind::VBls12381G2)
          pairs.emplace_back(e->left()->g1(), e->right()->g2());
      }
      s = push(VBool(tezos::crypto::checkPairing(pairs)), below(s));
      return true;
    }
    // -- tickets
    case InstrOp::AnnTICKET_DEPRECATED:
    case InstrOp::AnnTICKET: {
      const ValueP& content = top(s);
      const Stack& r = below(s);
      const Integer& amount = top(r)->integer();
      T tt = TTicket(i.ty1);
      ValueP t;
      // TICKET with amount 0 leaves t null and so pushes None. The deprecated form makes the
      // ticket for 0 too and pushes it bare, without an option, so the two cases differ in result
      // type.
      if (i.op == InstrOp::AnnTICKET_DEPRECATED || !amount.isZero())
        t = mkTicket(tt, tezos::Address(env.envSelf), content, amount);
      if (i.op == InstrOp::AnnTICKET)
        s = push(VOption(tt, std::move(t)), below(r));
      else
        s = push(std::move(t), below(r));
      return true;
    }
    case InstrOp::AnnREAD_TICKET: {
      const Ticket& t = top(s)->ticket();
      // The pair is ticketer, then contents and amount. It must be built before s is moved from,
      // since t refers into s; the ticket stays on the stack below the pair.
      ValueP v = VPair(VAddress(EpAddress{t.ticketer, {}}), VPair(t.contents, VNat(t.amount)));
      s = push(std::move(v), std::move(s));
      return true;
    }
    case InstrOp::AnnSPLIT_TICKET: {
      const ValueP& tv = top(s);
      const Ticket& t = tv->ticket();
      const Stack& r = below(s);
      const ValueP& xy = top(r);
      const Integer& x = xy->left()->integer();
      const Integer& y = xy->right()->integer();
      T pairT = TPair(tv->type, tv->type);
      ValueP res;
      // The parts must add up exactly: a ticket of 10 split as (3, 7) gives Some pair, while (3,
      // 8) gives None. Both parts keep the ticketer, contents and type of the original.
      if (x + y == t.amount)
        res = mkPair(pairT, mkTicket(tv->type, t.ticketer, t.contents, x),
                     mkTicket(tv->type, t.ticketer, t.contents, y));
      s = push(VOption(pairT, std::move(res)), below(r));
      return true;
    }
    case InstrOp::AnnJOIN_TICKETS: {
      const ValueP& p = top(s);
      const ValueP& t1v = p->left();
      const Ticket& t1 = t1v->ticket();
      const Ticket& t2 = p->right()->ticket();
      ValueP res;
      // Tickets join only if ticketer and contents both match; amounts 3 and 4 then give one
      // ticket of 7. Otherwise res stays null and None is pushed.
      if (t1.ticketer.value == t2.ticketer.value && eqValue(*t1.contents, *t2.contents))
        res = mkTicket(t1v->type, t1.ticketer, t1.contents, t1.amount + t2.amount);
      s = push(VOption(t1v->type, std::move(res)), below(s));
      return true;
    }
    case InstrOp::AnnOPEN_CHEST: {
      const ValueP& key = top(s);
      const Stack& r1 = below(s);
      const ValueP& chest = top(r1);
      const Stack& r2 = below(r1);
      const Integer& time = top(r2)->integer();
      T orT = TOr(TBytes(), TBool());
      ValueP res;
      std::optional<std::uint64_t> t = time.toU64();
      // A time that does not fit in 64 bits is not tried at all and gives Right True, the same
      // answer as the final else below.
      if (!t) {
        res = mkOr(orT, true, VBool(true));
      } else {
        // Going through decimal text carries the full 64-bit range into mpz_class, whatever the
        // width of long on the platform.
        tezos::crypto::OpeningResult o = tezos::crypto::openChest(
            chest->chest(), key->chestKey(),
            tezos::crypto::TLTime::fromInteger(mpz_class(std::to_string(*t))));
        // Left holds the opened bytes. On the Right side, False stands for a bogus cipher and True
        // for the remaining outcome, so a contract can tell the two apart.
        if (auto* c = std::get_if<tezos::crypto::Correct>(&o))
          res = mkOr(orT, false, VBytes(c->bytes));
        else if (std::holds_alternative<tezos::crypto::BogusCipher>(o))
          res = mkOr(orT, true, VBool(false));
        else
          res = mkOr(orT, true, VBool(true));
      }
      s = push(std::move(res), below(r2));
      return true;
    }
    case InstrOp::AnnSAPLING_EMPTY_STATE:
      ctx.failure = MichelsonUnsupported{"SAPLING_EMPTY_STATE"};
      return false;
    case InstrOp::AnnSAPLING_VERIFY_UPDATE:
      ctx.failure = MichelsonUnsupported{"SAPLING_VERIFY_UPDATE"};
      return false;
    default:
      // An op with no case above means the instruction was sent to the wrong family, which is an
      // internal error and not a failure of the contract.
      impossibleStackShape("runInstrImpl");
  }
}

}  // namespace tarvek::michelson::interp
