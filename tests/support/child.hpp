#pragma once
// Child modes: a test starts this executable again with
// "--vorflux-child=<name> [args...]" and the registered function runs
// instead of the tests. Register with VORFLUX_CHILD_MODE(name) { ... }.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorflux::testing {

using ChildMain = std::function<int(const std::vector<std::string>& args)>;

bool register_child_mode(const std::string& name, ChildMain fn);
std::optional<int> run_child_mode(int argc, char** argv);

}  // namespace vorflux::testing

#define VORFLUX_CHILD_MODE(name)                                                       \
  static int vorflux_child_##name(const std::vector<std::string>& args);              \
  [[maybe_unused]] static const bool vorflux_child_registered_##name =                \
      ::vorflux::testing::register_child_mode(#name, vorflux_child_##name);            \
  static int vorflux_child_##name([[maybe_unused]] const std::vector<std::string>& args)
