#include "main/win/single_instance.hpp"

#include <windows.h>

namespace vorflux {

bool single_instance_mutex_exists() {
  HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, kSingleInstanceMutex);
  if (h != nullptr) {
    CloseHandle(h);
    return true;
  }
  // An instance of another integrity level owns it and shuts us out.
  return GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace vorflux
