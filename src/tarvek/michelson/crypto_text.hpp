#pragma once
// Keys, signatures and hashes as Michelson strings: their base58check texts, which always pass
// the string check (a refusal is an internal error).

#include "tarvek/michelson/text.hpp"
#include "tarvek/tezos/crypto.hpp"

namespace tarvek::michelson {

MText publicKeyToMText(const tezos::crypto::PublicKey& k);
MText signatureToMText(const tezos::crypto::Signature& s);
MText hashToMText(const tezos::crypto::Hash& h);

}  // namespace tarvek::michelson
