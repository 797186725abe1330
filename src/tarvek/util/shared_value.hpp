#pragma once
// A value held behind a shared pointer: copies share it, and the first change through a copy
// that is not alone makes that copy its own. It compares, orders and shows as the value it holds.
// For large values that are copied often and changed rarely.

#include <compare>
#include <memory>
#include <string>
#include <utility>

#include "tarvek/util/show.hpp"

namespace tarvek::util {

template <class T>
class SharedValue {
public:
  SharedValue() = default;
  SharedValue(T v) : p_(std::make_shared<T>(std::move(v))) {}

  const T& operator*() const { return p_ ? *p_ : empty(); }
  const T* operator->() const { return &**this; }
  // The value to change: its own copy first when another holds it too.
  T& mut() {
    if (!p_)
      p_ = std::make_shared<T>();
    else if (p_.use_count() > 1)
      p_ = std::make_shared<T>(*p_);
    return *p_;
  }

  friend bool operator==(const SharedValue& a, const SharedValue& b) { return a.p_ == b.p_ || *a == *b; }
  friend bool operator==(const SharedValue& a, const T& b) { return *a == b; }
  friend auto operator<=>(const SharedValue& a, const SharedValue& b) { return *a <=> *b; }

private:
  static const T& empty() {
    static const T e{};
    return e;
  }
  std::shared_ptr<T> p_;
};

template <class T>
void showsPrec(std::string& out, int prec, const SharedValue<T>& v) {
  showsAt(out, prec, *v);
}

}  // namespace tarvek::util
