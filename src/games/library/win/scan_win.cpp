/*
 * Supplies the Windows end of the library scan: registry reads go straight to the platform
 * functions, files are the real ones and ProgramData comes from the environment, all handed to the
 * overload that takes these sources as parameters.
 */
#include "games/library/library.hpp"
#include "platform/win/registry.hpp"

namespace vorflux {
namespace {

// The platform's registry functions, called directly.
class WinRegistry final : public LibraryRegistry {
 public:
  Result<std::optional<RegData>> reg_read(std::string_view key, std::string_view name) override {
    return win::reg_read(key, name);
  }
  std::vector<std::string> reg_subkeys(std::string_view key) override { return win::reg_subkeys(key); }
};

}  // namespace

std::vector<LibraryGame> scan_installed_games() {
  WinRegistry registry;
  RealLibraryFiles files;
  return scan_installed_games(registry, files, environment_utf8("ProgramData"));
}

}  // namespace vorflux
