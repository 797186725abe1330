#pragma once
// Unbounded thread-safe first-in first-out queue joining the adapter's threads.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace tarvek::debugger::dap {

// Putting never waits; taking waits while the queue is empty. After close() the remaining
// entries can still be taken, then take() yields nothing.
template <class T>
class Channel {
public:
  void put(T value) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(value));
    }
    ready_.notify_one();
  }

  // Appends a batch in one step: a taker sees all of it or none of it.
  void putAll(std::vector<T> values) {
    if (values.empty()) return;
    {
      std::lock_guard lock(mutex_);
      for (auto& v : values) items_.push_back(std::move(v));
    }
    ready_.notify_one();
  }

  // The oldest entry, waiting for one; nothing once the channel is closed and drained.
  std::optional<T> take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !items_.empty() || closed_; });
    if (items_.empty()) return std::nullopt;
    T value = std::move(items_.front());
    items_.pop_front();
    return value;
  }

  // The oldest entry when there is one, without waiting.
  std::optional<T> tryTake() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    T value = std::move(items_.front());
    items_.pop_front();
    return value;
  }

  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

  // Closes the channel and drops what it holds.
  void cancel() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      items_.clear();
    }
    ready_.notify_all();
  }

  bool empty() const {
    std::lock_guard lock(mutex_);
    return items_.empty();
  }

private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace tarvek::debugger::dap
