#pragma once
// A value held behind a shared pointer: copies share it, and the first change through a copy
// that is not alone makes that copy its own. It compares, orders and shows as the value it holds.
// For large values that are copied often and changed rarely. A value can also be left to make
// until it is first read; the copies then share the one made.

#include <compare>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "tarvek/util/show.hpp"

namespace tarvek::util {

template <class T>
class SharedValue {
public:
  SharedValue() = default;
  SharedValue(T v) : p_(std::make_shared<T>(std::move(v))) {}

  // The value make() returns, made when it is first read (once, whichever thread reads it).
  static SharedValue later(std::function<T()> make) {
    SharedValue v;
    v.later_ = std::make_shared<Later>();
    v.later_->make = std::move(make);
    return v;
  }

  const T& operator*() const {
    if (p_) return *p_;
    if (!later_) return empty();
    Later& l = *later_;
    std::call_once(l.once, [&l] {
      l.value.emplace(l.make());
      l.make = nullptr;
    });
    return *l.value;
  }
  const T* operator->() const { return &**this; }
  // The value to change: its own copy first when another holds it too.
  T& mut() {
    if (later_) {
      p_ = std::make_shared<T>(**this);
      later_.reset();
    } else if (!p_) {
      p_ = std::make_shared<T>();
    } else if (p_.use_count() > 1) {
      p_ = std::make_shared<T>(*p_);
    }
    return *p_;
  }

  friend bool operator==(const SharedValue& a, const SharedValue& b) { return &*a == &*b || *a == *b; }
  friend bool operator==(const SharedValue& a, const T& b) { return *a == b; }
  friend auto operator<=>(const SharedValue& a, const SharedValue& b) { return *a <=> *b; }

private:
  static const T& empty() {
    static const T e{};
    return e;
  }
  struct Later {
    std::once_flag once;
    std::function<T()> make;
    std::optional<T> value;
  };
  std::shared_ptr<T> p_;
  // Set instead of p_ while the value may still be unmade.
  std::shared_ptr<Later> later_;
};

template <class T>
void showsPrec(std::string& out, int prec, const SharedValue<T>& v) {
  showsAt(out, prec, *v);
}

}  // namespace tarvek::util
