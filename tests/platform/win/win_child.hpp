#pragma once
// Child copies of the test executable for the platform tests: started in a
// named child mode, killed when the object goes.
#include <windows.h>

#include <string>
#include <vector>

namespace vorflux::testing {

class WinChild {
 public:
  // Starts "<test exe> --vorflux-child=<mode> <args...>".
  WinChild(const std::string& mode, const std::vector<std::wstring>& args = {});
  WinChild(const WinChild&) = delete;
  WinChild& operator=(const WinChild&) = delete;
  ~WinChild();

  DWORD pid() const { return pid_; }
  HANDLE handle() const { return process_; }
  // Waits for the child to end; its exit code, or 0xFFFFFFFF on a time-out.
  DWORD wait(DWORD timeout_ms = 30000);

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

// A named event the parent creates and a child sets when it is ready.
class ReadyEvent {
 public:
  ReadyEvent();
  ~ReadyEvent();
  const std::wstring& name() const { return name_; }
  bool wait(DWORD timeout_ms = 30000) const;

 private:
  std::wstring name_;
  HANDLE event_ = nullptr;
};

// In a child: sets the parent's ready event.
void signal_ready(const std::string& name);

// True under Wine (its ntdll exports wine_get_version).
bool running_on_wine();

}  // namespace vorflux::testing
