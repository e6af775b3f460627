/*
 * Lets the test executable act as a child process by looking up a registered function by name.
 */
#include "support/child.hpp"

#include <map>
#include <string_view>

namespace vorflux::testing {
namespace {

// Built on first use, because registrations run during static initialisation.
std::map<std::string, ChildMain>& modes() {
  static std::map<std::string, ChildMain> m;
  return m;
}

}  // namespace

bool register_child_mode(const std::string& name, ChildMain fn) {
  modes()[name] = std::move(fn);
  return true;
}

std::optional<int> run_child_mode(int argc, char** argv) {
  constexpr std::string_view prefix = "--vorflux-child=";
  if (argc < 2) return std::nullopt;
  std::string_view first = argv[1];
  if (!first.starts_with(prefix)) return std::nullopt;
  auto it = modes().find(std::string(first.substr(prefix.size())));
  // An unregistered name exits with 3 instead of running tests.
  if (it == modes().end()) return 3;
  return it->second(std::vector<std::string>(argv + 2, argv + argc));
}

}  // namespace vorflux::testing
