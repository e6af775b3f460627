#pragma once
// The system's own folders, asked of the system itself: the program runs
// elevated, so an environment variable must never name them.
#include <string>
#include <string_view>

namespace vorflux {

// The Windows folder (GetSystemWindowsDirectoryW), UTF-8, without a final
// backslash; "C:\Windows" when it cannot be read and on other systems.
std::string windows_folder();

// Whether a file of this name (no folder) lies in System32, the Windows
// folder or SysWOW64; also true when one of them cannot be looked into.
// Never true on other systems, which have no such folders.
bool is_system_program_name(std::string_view file_name);

}  // namespace vorflux
