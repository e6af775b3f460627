#include "main/win/single_instance.hpp"

#include <windows.h>

#include <utility>

namespace vorflux {

SingleInstance::SingleInstance(std::wstring claim_name, std::wstring life_name)
    : claim_name_(std::move(claim_name)), life_name_(std::move(life_name)) {}

SingleInstance::~SingleInstance() {
  give_up_claim();
  if (life_ == nullptr) return;
  if (life_owned_) ReleaseMutex(life_);
  CloseHandle(life_);
}

InstanceClaim SingleInstance::claim(std::chrono::milliseconds limit) {
  // Kept open for the life of the process when another instance has it.
  HANDLE handle = CreateMutexW(nullptr, FALSE, claim_name_.c_str());
  if (!instance_is_ours(handle != nullptr, GetLastError())) return InstanceClaim::running;
  claim_.store(handle);
  HANDLE life = CreateMutexW(nullptr, FALSE, life_name_.c_str());
  // With nothing to wait on, the claim alone decides.
  if (life == nullptr) return InstanceClaim::ours;
  life_ = life;
  const DWORD waited = WaitForSingleObject(life, static_cast<DWORD>(limit.count()));
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    life_owned_ = true;
    return InstanceClaim::ours;
  }
  give_up_claim();
  return InstanceClaim::ending;
}

void SingleInstance::give_up_claim() {
  if (void* claim = claim_.exchange(nullptr); claim != nullptr) CloseHandle(claim);
}

SingleInstance& this_instance() {
  static SingleInstance* const instance = new SingleInstance(kSingleInstanceMutex, kInstanceLifeMutex);
  return *instance;
}

void give_up_single_instance_claim() { this_instance().give_up_claim(); }

namespace {

bool mutex_exists(const wchar_t* name) {
  HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, name);
  if (h != nullptr) {
    CloseHandle(h);
    return true;
  }
  // An instance of another integrity level owns it and shuts us out.
  return GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace

bool SingleInstance::any_exists() const {
  return mutex_exists(claim_name_.c_str()) || mutex_exists(life_name_.c_str());
}

bool single_instance_mutex_exists() { return this_instance().any_exists(); }

}  // namespace vorflux
