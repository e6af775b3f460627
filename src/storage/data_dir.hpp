#pragma once
// Where the program keeps its files.
#include <filesystem>
#include <optional>

namespace vorflux {

// The data folder, first that applies: VORFLUX_DATA_DIR (used as it is, a
// relative path stays relative), ProgramData joined with "Vorflux", or the
// relative folder "vorflux-data". A variable counts only when it is set and
// valid Unicode. The folder is not created here.
std::filesystem::path resolve_data_dir();

// ProgramData joined with "Vorflux", when ProgramData is set and valid
// Unicode: the folder that gets the program's own access list when a save
// creates it.
std::optional<std::filesystem::path> default_data_dir();

}  // namespace vorflux
