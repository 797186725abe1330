/*
 * Formats a public key, signature or hash as text, passes it through the mkMText check, and
 * unwraps the result with prelude::unsafe, so callers get a plain MText.
 */
#include "tarvek/michelson/crypto_text.hpp"

#include "tarvek/prelude/unsafe.hpp"

namespace tarvek::michelson {

MText publicKeyToMText(const tezos::crypto::PublicKey& k) {
  return prelude::unsafe(mkMText(tezos::crypto::formatPublicKey(k)));
}

MText signatureToMText(const tezos::crypto::Signature& s) {
  return prelude::unsafe(mkMText(tezos::crypto::formatSignature(s)));
}

MText hashToMText(const tezos::crypto::Hash& h) { return prelude::unsafe(mkMText(tezos::crypto::formatHash(h))); }

}  // namespace tarvek::michelson
