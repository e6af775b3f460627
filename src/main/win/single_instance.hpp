#pragma once
// The one-instance-per-session rule's mutex.
namespace vorflux {

inline constexpr const wchar_t* kSingleInstanceMutex = L"Local\\Vorflux.SingleInstance";

// Whether some process holds the mutex (also one we may not open).
bool single_instance_mutex_exists();

}  // namespace vorflux
