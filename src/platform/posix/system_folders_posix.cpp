// Other systems have no Windows folders; see platform/win/system_folders.cpp.
#include "platform/system_folders.hpp"

namespace vorflux {

std::string windows_folder() { return "C:\\Windows"; }

bool is_system_program_name(std::string_view) { return false; }

}  // namespace vorflux
