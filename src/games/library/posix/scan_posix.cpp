// The real scan outside Windows (Windows: games/library/win/scan_win.cpp).
// There is no registry here, so only what the files alone can give is found.
#include "games/library/library.hpp"

namespace vorflux {
namespace {

class NoRegistry final : public LibraryRegistry {
 public:
  Result<std::optional<RegData>> reg_read(std::string_view, std::string_view) override { return std::nullopt; }
  std::vector<std::string> reg_subkeys(std::string_view) override { return {}; }
};

}  // namespace

std::vector<LibraryGame> scan_installed_games() {
  NoRegistry registry;
  RealLibraryFiles files;
  return scan_installed_games(registry, files, environment_utf8("ProgramData"));
}

}  // namespace vorflux
