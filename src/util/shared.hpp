#pragma once
// A record behind its own mutex, shared by reference count between threads.
// The record is reached only through a lock guard:
//
//   auto state = std::make_shared<Shared<RuntimeState>>();
//   {
//     auto s = state->lock();
//     ++s->revision;
//   }  // unlocked here
#include <memory>
#include <mutex>
#include <utility>

namespace vorflux {

template <class T>
class Shared {
 public:
  template <class... Args>
  explicit Shared(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  class Guard {
   public:
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    friend class Shared;
    Guard(std::mutex& m, T& v) : lock_(m), value_(&v) {}
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  Guard lock() { return Guard(mutex_, value_); }

 private:
  std::mutex mutex_;
  T value_;
};

template <class T>
using SharedRef = std::shared_ptr<Shared<T>>;

template <class T, class... Args>
SharedRef<T> make_shared_record(Args&&... args) {
  return std::make_shared<Shared<T>>(std::forward<Args>(args)...);
}

}  // namespace vorflux
