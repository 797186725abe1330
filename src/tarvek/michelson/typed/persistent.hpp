#pragma once
// Persistent containers of typed values. Lists are cons lists (O(1) cons and uncons, the tail
// shared); sets and maps are weight-balanced search trees ordered by `tcompare`, with the size
// in every node, so an update costs O(log n) and shares every untouched subtree. Nothing here
// is ever mutated after construction: a snapshot of a container is a copy of one pointer.

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarvek::michelson::typed {

struct Value;
using ValueP = std::shared_ptr<const Value>;

// ---- lists ------------------------------------------------------------------------------------

class PList {
public:
  struct Node;
  using NodeP = std::shared_ptr<const Node>;
  struct Node {
    ValueP head;
    mutable NodeP tail;  // released iteratively by ~Node
    std::size_t size;
    Node(ValueP h, NodeP t);
    ~Node();
  };

  PList() = default;
  explicit PList(NodeP n) : n_(std::move(n)) {}
  static PList cons(ValueP head, const PList& tail);
  // Elements in list order.
  static PList fromVector(const std::vector<ValueP>& xs);
  template <class It>
  static PList fromRange(It begin, It end) {
    std::vector<ValueP> xs(begin, end);
    return fromVector(xs);
  }

  bool empty() const { return !n_; }
  std::size_t size() const { return n_ ? n_->size : 0; }
  // Only on a non-empty list.
  const ValueP& head() const { return n_->head; }
  PList tail() const { return PList(n_->tail); }
  const NodeP& node() const { return n_; }
  std::vector<ValueP> toVector() const;

  class iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ValueP;
    using difference_type = std::ptrdiff_t;
    using pointer = const ValueP*;
    using reference = const ValueP&;
    iterator() = default;
    explicit iterator(const Node* n) : n_(n) {}
    reference operator*() const { return n_->head; }
    pointer operator->() const { return &n_->head; }
    iterator& operator++() {
      n_ = n_->tail.get();
      return *this;
    }
    iterator operator++(int) {
      iterator t = *this;
      ++*this;
      return t;
    }
    friend bool operator==(iterator a, iterator b) { return a.n_ == b.n_; }

  private:
    const Node* n_ = nullptr;
  };
  iterator begin() const { return iterator(n_.get()); }
  iterator end() const { return iterator(); }

private:
  NodeP n_;
};

// ---- ordered trees ----------------------------------------------------------------------------

// A weight-balanced tree of (key, value) entries ordered by `tcompare` of the keys; the values
// of a set are null.
class PTree {
public:
  struct Node;
  using NodeP = std::shared_ptr<const Node>;
  struct Node {
    ValueP key;
    ValueP value;
    NodeP left, right;
    std::size_t size;
  };

  PTree() = default;
  explicit PTree(NodeP n) : n_(std::move(n)) {}
  // Entries already ascending and without duplicate keys: built in O(n).
  static PTree fromSortedUnique(const std::vector<std::pair<ValueP, ValueP>>& entries);
  // Any entries; a later one replaces an earlier one with an equal key.
  static PTree fromUnsorted(std::vector<std::pair<ValueP, ValueP>> entries);

  bool empty() const { return !n_; }
  std::size_t size() const { return n_ ? n_->size : 0; }
  const NodeP& root() const { return n_; }

  // The entry of a key equal to k, or null.
  const Node* find(const Value& k) const;
  bool member(const Value& k) const { return find(k) != nullptr; }
  // Insert or replace.
  PTree insert(ValueP k, ValueP v) const;
  PTree erase(const Value& k) const;
  // The i-th entry in ascending order (i < size()).
  const Node* at(std::size_t i) const;
  const Node* min() const;
  const Node* max() const;

  // In-order traversal; the iterator keeps the path from the root (the tree must outlive it).
  class iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    using pointer = const Node*;
    using reference = const Node&;
    iterator() = default;
    explicit iterator(const Node* root);
    reference operator*() const { return *stack_.back(); }
    pointer operator->() const { return stack_.back(); }
    iterator& operator++();
    iterator operator++(int) {
      iterator t = *this;
      ++*this;
      return t;
    }
    friend bool operator==(const iterator& a, const iterator& b) {
      return (a.stack_.empty() ? nullptr : a.stack_.back()) ==
             (b.stack_.empty() ? nullptr : b.stack_.back());
    }

  private:
    void descend(const Node* n);
    std::vector<const Node*> stack_;
  };
  iterator begin() const { return iterator(n_.get()); }
  iterator end() const { return iterator(); }

private:
  NodeP n_;
};

// A set: the keys of a tree.
class PSet {
public:
  PSet() = default;
  explicit PSet(PTree t) : t_(std::move(t)) {}
  static PSet fromSortedUnique(const std::vector<ValueP>& xs);
  static PSet fromUnsorted(const std::vector<ValueP>& xs);

  bool empty() const { return t_.empty(); }
  std::size_t size() const { return t_.size(); }
  bool member(const Value& x) const { return t_.member(x); }
  PSet insert(ValueP x) const { return PSet(t_.insert(std::move(x), nullptr)); }
  PSet erase(const Value& x) const { return PSet(t_.erase(x)); }
  const PTree& tree() const { return t_; }
  std::vector<ValueP> toVector() const;

  class iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ValueP;
    using difference_type = std::ptrdiff_t;
    using pointer = const ValueP*;
    using reference = const ValueP&;
    iterator() = default;
    explicit iterator(PTree::iterator i) : i_(std::move(i)) {}
    reference operator*() const { return i_->key; }
    pointer operator->() const { return &i_->key; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      iterator t = *this;
      ++*this;
      return t;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }

  private:
    PTree::iterator i_;
  };
  iterator begin() const { return iterator(t_.begin()); }
  iterator end() const { return iterator(); }

private:
  PTree t_;
};

// A map: entries (key, value) of a tree; iteration yields the nodes (`key`, `value`).
class PMap {
public:
  PMap() = default;
  explicit PMap(PTree t) : t_(std::move(t)) {}
  static PMap fromSortedUnique(const std::vector<std::pair<ValueP, ValueP>>& xs) {
    return PMap(PTree::fromSortedUnique(xs));
  }
  static PMap fromUnsorted(std::vector<std::pair<ValueP, ValueP>> xs) {
    return PMap(PTree::fromUnsorted(std::move(xs)));
  }

  bool empty() const { return t_.empty(); }
  std::size_t size() const { return t_.size(); }
  bool member(const Value& k) const { return t_.member(k); }
  // The value of the key, or null.
  ValueP lookup(const Value& k) const {
    const PTree::Node* n = t_.find(k);
    return n ? n->value : nullptr;
  }
  PMap insert(ValueP k, ValueP v) const { return PMap(t_.insert(std::move(k), std::move(v))); }
  PMap erase(const Value& k) const { return PMap(t_.erase(k)); }
  // Insert when v is present, delete when it is null.
  PMap update(ValueP k, ValueP v) const {
    return v ? insert(std::move(k), std::move(v)) : erase(*k);
  }
  const PTree& tree() const { return t_; }
  std::vector<std::pair<ValueP, ValueP>> toVector() const;

  using iterator = PTree::iterator;
  iterator begin() const { return t_.begin(); }
  iterator end() const { return t_.end(); }

private:
  PTree t_;
};

}  // namespace tarvek::michelson::typed
