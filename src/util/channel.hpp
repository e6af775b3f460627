#pragma once
// An unbounded channel with any number of senders and one receiver. It
// closes when the last sender is gone; the receiver still gets every value
// sent before that, then sees the channel closed.
//
//   auto [tx, rx] = make_channel<int>();
//   tx.send(1);                       // false once the receiver is gone
//   auto got = rx.recv_for(std::chrono::seconds(2));
//   if (got.status == RecvStatus::value) use(*got.value);
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vorflux {

enum class RecvStatus { value, timeout, closed };

template <class T>
struct Received {
  RecvStatus status = RecvStatus::timeout;
  std::optional<T> value;  // set when status is `value`
};

namespace detail {
template <class T>
struct ChannelCore {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_gone = false;
};
}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;  // connected to nothing: every send fails
  explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) { attach(); }
  Sender(const Sender& other) : core_(other.core_) { attach(); }
  Sender(Sender&& other) noexcept : core_(std::move(other.core_)) {}
  Sender& operator=(const Sender& other) {
    if (this != &other) {
      release();
      core_ = other.core_;
      attach();
    }
    return *this;
  }
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      release();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  ~Sender() { release(); }

  // Queues the value; false when the receiver is gone.
  bool send(T value) const {
    if (!core_) return false;
    {
      std::lock_guard lock(core_->mutex);
      if (core_->receiver_gone) return false;
      core_->queue.push_back(std::move(value));
    }
    core_->ready.notify_one();
    return true;
  }

  // Disconnects this sender; the last one to go closes the channel.
  void reset() { release(); }

 private:
  void attach() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
  }
  void release() {
    if (!core_) return;
    bool closed = false;
    {
      std::lock_guard lock(core_->mutex);
      closed = --core_->senders == 0;
    }
    if (closed) core_->ready.notify_all();
    core_.reset();
  }

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;  // connected to nothing: reads as closed
  explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      release();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { release(); }

  // The oldest queued value, without waiting.
  Received<T> try_recv() {
    if (!core_) return {RecvStatus::closed, std::nullopt};
    std::lock_guard lock(core_->mutex);
    return take_locked();
  }

  // Waits up to `limit` for a value.
  Received<T> recv_for(std::chrono::nanoseconds limit) {
    if (!core_) return {RecvStatus::closed, std::nullopt};
    std::unique_lock lock(core_->mutex);
    core_->ready.wait_for(lock, limit, [&] { return !core_->queue.empty() || core_->senders == 0; });
    return take_locked();
  }

 private:
  Received<T> take_locked() {
    if (!core_->queue.empty()) {
      Received<T> r{RecvStatus::value, std::move(core_->queue.front())};
      core_->queue.pop_front();
      return r;
    }
    return {core_->senders == 0 ? RecvStatus::closed : RecvStatus::timeout, std::nullopt};
  }
  void release() {
    if (!core_) return;
    {
      std::lock_guard lock(core_->mutex);
      core_->receiver_gone = true;
      core_->queue.clear();
    }
    core_.reset();
  }

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto core = std::make_shared<detail::ChannelCore<T>>();
  return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace vorflux
