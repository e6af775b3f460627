#pragma once
// One instance per logon session.
//
// The running instance holds the claim mutex; one that has begun to end
// gives the claim up at once, so a second start no longer hands over to an
// instance that will not show its window. Every instance also owns the life
// mutex until its process is gone (the system lets go of it then), and a
// start that took the claim waits on it: it recovers and undoes nothing
// while an ending instance may still be undoing its own session.
#include <atomic>
#include <chrono>
#include <string>

#include "app/run_window.hpp"

namespace vorflux {

inline constexpr const wchar_t* kSingleInstanceMutex = L"Local\\Vorflux.SingleInstance";
inline constexpr const wchar_t* kInstanceLifeMutex = L"Local\\Vorflux.InstanceLife";

class SingleInstance {
 public:
  SingleInstance(std::wstring claim_name, std::wstring life_name);
  // Lets go of the life mutex; only the thread that claimed may do so.
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the claim and waits up to `limit` for an instance that gave it up
  // to end. On `ending` the claim is given up again.
  [[nodiscard]] InstanceClaim claim(std::chrono::milliseconds limit);
  // From any thread, any number of times.
  void give_up_claim();
  // Whether some instance runs or is still ending (also one whose mutexes
  // we may not open).
  [[nodiscard]] bool any_exists() const;

 private:
  std::wstring claim_name_, life_name_;
  std::atomic<void*> claim_{nullptr};
  void* life_ = nullptr;
  bool life_owned_ = false;
};

// This process's instance, under the names above. Never destroyed: the life
// mutex must stay owned until the process is gone, after every destructor.
SingleInstance& this_instance();

// This process has begun to end: a second start must no longer count on it.
void give_up_single_instance_claim();

// Whether some instance runs or is still ending.
bool single_instance_mutex_exists();

}  // namespace vorflux
