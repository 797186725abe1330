/*
 * Builds, updates and walks immutable lists and search trees whose nodes are shared between
 * versions. A tree update descends by `tcompare`, then makes new nodes on the way back up through
 * `balance`, which relies on the sizes that `bin` stores. Sets and maps pass their work to PTree,
 * a set storing null values. Lookups and iterators hand out raw node pointers, which stay valid
 * only while some tree still owns the nodes.
 */
#include "tarvek/michelson/typed/persistent.hpp"

#include <algorithm>

#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/util/stable_sort.hpp"

namespace tarvek::michelson::typed {

// ---- lists ------------------------------------------------------------------------------------

PList::Node::Node(ValueP h, NodeP t)
    : head(std::move(h)), tail(std::move(t)), size(1 + (tail ? tail->size : 0)) {}

// Unlinks the chain of tails owned only by this node one at a time, so a long list does not
// recurse once per element.
PList::Node::~Node() {
  // The tail is declared mutable so that it can be moved out of a const node here and in the loop.
  NodeP t = std::move(tail);
  // A count of one means this loop is the node's sole owner. Its tail is taken first, so the node
  // dies with an empty tail and its own destructor has nothing to unlink. The loop stops at the
  // first node another list still holds, which leaves that list intact.
  while (t && t.use_count() == 1) {
    NodeP next = std::move(t->tail);
    t = std::move(next);
  }
}

PList PList::cons(ValueP head, const PList& tail) {
  return PList(std::make_shared<const Node>(std::move(head), tail.n_));
}

PList PList::fromVector(const std::vector<ValueP>& xs) {
  NodeP n;
  // Works from the back because a node needs its finished tail when constructed: for a, b, c it
  // makes c, then b, then a.
  for (auto it = xs.rbegin(); it != xs.rend(); ++it) n = std::make_shared<const Node>(*it, n);
  return PList(std::move(n));
}

std::vector<ValueP> PList::toVector() const {
  std::vector<ValueP> out;
  out.reserve(size());
  for (const ValueP& x : *this) out.push_back(x);
  return out;
}

// ---- weight-balanced trees --------------------------------------------------------------------
// The balance rules of Adams' trees as in Nievergelt–Reingold with delta 3 and ratio 2.

namespace {

using Node = PTree::Node;
using NodeP = PTree::NodeP;

// A subtree may hold at most `delta` times as many entries as its sibling, unless the two together
// hold at most one. `ratio` chooses between single and double rotation. The two values work as a
// pair, so changing one alone can break the balance guarantee.
constexpr std::size_t delta = 3;
constexpr std::size_t ratio = 2;

std::size_t sizeOf(const NodeP& n) { return n ? n->size : 0; }

NodeP bin(ValueP k, ValueP v, NodeP l, NodeP r) {
  // The size is taken before the children are moved into the new node, as the moved-from pointers
  // would count as empty.
  std::size_t s = 1 + sizeOf(l) + sizeOf(r);
  return std::make_shared<const Node>(Node{std::move(k), std::move(v), std::move(l), std::move(r), s});
}

// Lifts the right child to the root and hands its left subtree to the old root, which keeps the
// key order. The right child must exist.
NodeP singleL(const ValueP& k, const ValueP& v, const NodeP& l, const NodeP& r) {
  return bin(r->key, r->value, bin(k, v, l, r->left), r->right);
}
NodeP singleR(const ValueP& k, const ValueP& v, const NodeP& l, const NodeP& r) {
  return bin(l->key, l->value, l->left, bin(k, v, l->right, r));
}
// Lifts the right child's left child to the root and splits its subtrees between the two sides.
// Both of those nodes must exist, which the tests in `balance` ensure.
NodeP doubleL(const ValueP& k, const ValueP& v, const NodeP& l, const NodeP& r) {
  const NodeP& rl = r->left;
  return bin(rl->key, rl->value, bin(k, v, l, rl->left), bin(r->key, r->value, rl->right, r->right));
}
NodeP doubleR(const ValueP& k, const ValueP& v, const NodeP& l, const NodeP& r) {
  const NodeP& lr = l->right;
  return bin(lr->key, lr->value, bin(l->key, l->value, l->left, lr->left), bin(k, v, lr->right, r));
}

// Rebuilds a node whose subtrees were balanced before one insertion or deletion below.
NodeP balance(const ValueP& k, const ValueP& v, const NodeP& l, const NodeP& r) {
  std::size_t sl = sizeOf(l), sr = sizeOf(r);
  // With sizes 0 and 1 the test below would see 1 > 0 and rotate through a grandchild that does
  // not exist, so such small nodes are built directly.
  if (sl + sr <= 1) return bin(k, v, l, r);
  // With sizes 1 and 4, 4 > 3 calls for a rotation. If the right child's subtrees have sizes 1 and
  // 2, 1 < 4 selects the single one; with 2 and 1, 2 < 2 fails and the double one is used.
  if (sr > delta * sl) {
    if (sizeOf(r->left) < ratio * sizeOf(r->right)) return singleL(k, v, l, r);
    return doubleL(k, v, l, r);
  }
  if (sl > delta * sr) {
    if (sizeOf(l->right) < ratio * sizeOf(l->left)) return singleR(k, v, l, r);
    return doubleR(k, v, l, r);
  }
  return bin(k, v, l, r);
}

NodeP insertNode(const NodeP& n, ValueP k, ValueP v) {
  if (!n) return bin(std::move(k), std::move(v), nullptr, nullptr);
  auto c = tcompare(*k, *n->key);
  if (c < 0) return balance(n->key, n->value, insertNode(n->left, std::move(k), std::move(v)), n->right);
  if (c > 0) return balance(n->key, n->value, n->left, insertNode(n->right, std::move(k), std::move(v)));
  // An equal key replaces both the stored key and the value. The sizes do not change, so no
  // balancing is needed.
  return bin(std::move(k), std::move(v), n->left, n->right);
}

// Removes the least entry of a non-empty tree, handing it out.
NodeP deleteMin(const NodeP& n, const Node*& minOut) {
  if (!n->left) {
    // A raw pointer into the old tree: the caller must keep that tree alive until it has copied
    // the entry.
    minOut = n.get();
    return n->right;
  }
  return balance(n->key, n->value, deleteMin(n->left, minOut), n->right);
}

// Joins the two subtrees of a removed node, using the least entry of the right one as the new
// root. `r` still owns the node behind `m` while its key and value are copied.
NodeP glue(const NodeP& l, const NodeP& r) {
  if (!l) return r;
  if (!r) return l;
  const Node* m = nullptr;
  NodeP r2 = deleteMin(r, m);
  return balance(m->key, m->value, l, r2);
}

NodeP eraseNode(const NodeP& n, const Value& k, bool& found) {
  if (!n) return nullptr;
  auto c = tcompare(k, *n->key);
  if (c < 0) {
    NodeP l = eraseNode(n->left, k, found);
    // When the key is absent the original node is returned, so the path is not rebuilt.
    return found ? balance(n->key, n->value, l, n->right) : n;
  }
  if (c > 0) {
    NodeP r = eraseNode(n->right, k, found);
    return found ? balance(n->key, n->value, n->left, r) : n;
  }
  found = true;
  return glue(n->left, n->right);
}

// Covers the half-open range from `lo` to `hi` with its middle entry as root. Four entries give
// root 2, two entries on the left and one on the right. Keys are not compared, so unsorted input
// would give a tree that lookups cannot search.
NodeP buildSorted(const std::vector<std::pair<ValueP, ValueP>>& xs, std::size_t lo, std::size_t hi) {
  if (lo >= hi) return nullptr;
  std::size_t mid = lo + (hi - lo) / 2;
  return bin(xs[mid].first, xs[mid].second, buildSorted(xs, lo, mid), buildSorted(xs, mid + 1, hi));
}

}  // namespace

PTree PTree::fromSortedUnique(const std::vector<std::pair<ValueP, ValueP>>& entries) {
  return PTree(buildSorted(entries, 0, entries.size()));
}

PTree PTree::fromUnsorted(std::vector<std::pair<ValueP, ValueP>> entries) {
  // The sort must be stable so that equal keys keep their input order: (1,a), (2,b), (1,c) becomes
  // (1,a), (1,c), (2,b), and the loop then keeps (1,c).
  util::stableSort(entries, [](const auto& a, const auto& b) { return tcompare(*a.first, *b.first) < 0; });
  std::vector<std::pair<ValueP, ValueP>> uniq;
  uniq.reserve(entries.size());
  for (auto& e : entries) {
    if (!uniq.empty() && tcompare(*uniq.back().first, *e.first) == 0) {
      uniq.back() = std::move(e);  // the later one wins
    } else {
      uniq.push_back(std::move(e));
    }
  }
  return fromSortedUnique(uniq);
}

const PTree::Node* PTree::find(const Value& k) const {
  const Node* n = n_.get();
  while (n) {
    auto c = tcompare(k, *n->key);
    if (c < 0) {
      n = n->left.get();
    } else if (c > 0) {
      n = n->right.get();
    } else {
      return n;
    }
  }
  return nullptr;
}

PTree PTree::insert(ValueP k, ValueP v) const { return PTree(insertNode(n_, std::move(k), std::move(v))); }

PTree PTree::erase(const Value& k) const {
  // Must start false, because `eraseNode` only ever sets it to true. If it stays false, the result
  // shares the current root.
  bool found = false;
  NodeP r = eraseNode(n_, k, found);
  return found ? PTree(std::move(r)) : *this;
}

const PTree::Node* PTree::at(std::size_t i) const {
  const Node* n = n_.get();
  while (n) {
    std::size_t sl = sizeOf(n->left);
    if (i < sl) {
      n = n->left.get();
    } else if (i == sl) {
      return n;
    } else {
      // Skips the left subtree and this node. With three entries on the left, index 5 becomes
      // index 1 of the right subtree. An index past the end runs into a null child and returns
      // null.
      i -= sl + 1;
      n = n->right.get();
    }
  }
  return nullptr;
}

const PTree::Node* PTree::min() const {
  const Node* n = n_.get();
  while (n && n->left) n = n->left.get();
  return n;
}

const PTree::Node* PTree::max() const {
  const Node* n = n_.get();
  while (n && n->right) n = n->right.get();
  return n;
}

PTree::iterator::iterator(const Node* root) { descend(root); }

// Stacks the nodes whose entries are still to be visited, with the current one on top. A null root
// leaves the stack empty, which equals `end()`.
void PTree::iterator::descend(const Node* n) {
  while (n) {
    stack_.push_back(n);
    n = n->left.get();
  }
}

// The successor is the leftmost node of the right subtree or, without one, the ancestor now on
// top. Must not be called at the end, where the stack is empty.
PTree::iterator& PTree::iterator::operator++() {
  const Node* n = stack_.back();
  stack_.pop_back();
  descend(n->right.get());
  return *this;
}

PSet PSet::fromSortedUnique(const std::vector<ValueP>& xs) {
  std::vector<std::pair<ValueP, ValueP>> es;
  es.reserve(xs.size());
  for (const auto& x : xs) es.emplace_back(x, nullptr);
  return PSet(PTree::fromSortedUnique(es));
}

// Of equal elements, the last one given is the one kept.
PSet PSet::fromUnsorted(const std::vector<ValueP>& xs) {
  std::vector<std::pair<ValueP, ValueP>> es;
  es.reserve(xs.size());
  for (const auto& x : xs) es.emplace_back(x, nullptr);
  return PSet(PTree::fromUnsorted(std::move(es)));
}

std::vector<ValueP> PSet::toVector() const {
  std::vector<ValueP> out;
  out.reserve(size());
  for (const ValueP& x : *this) out.push_back(x);
  return out;
}

std::vector<std::pair<ValueP, ValueP>> PMap::toVector() const {
  std::vector<std::pair<ValueP, ValueP>> out;
  out.reserve(size());
  for (const auto& n : *this) out.emplace_back(n.key, n.value);
  return out;
}

}  // namespace tarvek::michelson::typed
