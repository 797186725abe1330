/*
 * Elements sit behind one pointer, which targets either the buffer inside the object or a heap
 * block, and comparing it with the buffer's address is the sole record of which is in use.
 * Appending moves the elements to a heap block once the capacity is exceeded; clearing or erasing
 * keeps that block for reuse, while destruction and move assignment free it. Trivially copyable
 * elements let the list relocate them as raw bytes and drop them without destructor calls.
 */
#pragma once
// A list of trivially copyable elements kept inside the object up to N of them, on the heap
// beyond: the short item lists of parse failures and hints cost no allocation.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>

namespace tarvek::michelson::parser::kernel {

template <class T, std::size_t N>
class InlineList {
  static_assert(std::is_trivially_copyable_v<T> && N > 0);

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  InlineList() = default;
  InlineList(std::initializer_list<T> l) { append(l.begin(), l.end()); }
  template <class It>
  InlineList(It first, It last) {
    append(first, last);
  }
  InlineList(const InlineList& o) { append(o.begin(), o.end()); }
  InlineList(InlineList&& o) noexcept { take(o); }
  InlineList& operator=(const InlineList& o) {
    if (this != &o) assign(o.begin(), o.end());
    return *this;
  }
  // The own block must be released before taking over the other's, since take overwrites the
  // pointer without freeing it.
  InlineList& operator=(InlineList&& o) noexcept {
    if (this != &o) {
      release();
      take(o);
    }
    return *this;
  }
  ~InlineList() { release(); }

  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }

  void clear() { size_ = 0; }
  void push_back(const T& v) {
    if (size_ == cap_) grow(size_ + 1);
    data_[size_++] = v;
  }
  template <class It>
  void append(It first, It last) {
    std::size_t n = static_cast<std::size_t>(last - first);
    if (n == 0) return;
    if (size_ + n > cap_) grow(size_ + n);
    T* out = data_ + size_;
    for (; first != last; ++first) *out++ = *first;
    size_ += static_cast<std::uint32_t>(n);
  }
  template <class It>
  void assign(It first, It last) {
    clear();
    append(first, last);
  }
  void assign(std::initializer_list<T> l) { assign(l.begin(), l.end()); }
  // Removes the first `n` elements.
  void eraseFront(std::size_t n) {
    // Also keeps the unsigned subtraction below from wrapping when n exceeds the size.
    if (n >= size_) {
      size_ = 0;
      return;
    }
    // The ranges may overlap, so memcpy would not do: erasing 1 of 4 shifts three elements down by
    // one slot.
    std::memmove(static_cast<void*>(data_), data_ + n, (size_ - n) * sizeof(T));
    size_ -= static_cast<std::uint32_t>(n);
  }

 private:
  T* local() { return std::launder(reinterpret_cast<T*>(local_)); }
  bool onHeap() const { return data_ != reinterpret_cast<const T*>(local_); }
  void release() {
    if (onHeap()) ::operator delete(static_cast<void*>(data_));
    data_ = local();
    cap_ = N;
    size_ = 0;
  }
  // A heap block changes owner, but inline elements must be copied because their address belongs
  // to the other object. The source ends empty on its own buffer, so its destructor frees nothing.
  void take(InlineList& o) {
    if (o.onHeap()) {
      data_ = o.data_;
      cap_ = o.cap_;
      size_ = o.size_;
    } else {
      data_ = local();
      cap_ = N;
      size_ = o.size_;
      if (size_) std::memcpy(static_cast<void*>(data_), o.data_, size_ * sizeof(T));
    }
    o.data_ = o.local();
    o.cap_ = N;
    o.size_ = 0;
  }
  // Doubles the capacity unless more is needed: from 4, one more element gives 8, while a need of
  // 13 gives 13.
  void grow(std::size_t need) {
    std::size_t cap = cap_ * 2;
    if (cap < need) cap = need;
    T* p = static_cast<T*>(::operator new(cap * sizeof(T)));
    if (size_) std::memcpy(static_cast<void*>(p), data_, size_ * sizeof(T));
    if (onHeap()) ::operator delete(static_cast<void*>(data_));
    data_ = p;
    cap_ = static_cast<std::uint32_t>(cap);
  }

  T* data_ = reinterpret_cast<T*>(local_);
  std::uint32_t size_ = 0;
  std::uint32_t cap_ = N;
  alignas(T) unsigned char local_[N * sizeof(T)];
};

}  // namespace tarvek::michelson::parser::kernel
