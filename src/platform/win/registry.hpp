#pragma once
// The registry operations, callable without a SystemOps object (the
// installed-game scan and system_info use them directly). Same behaviour as
// the SystemOps operations of the same names.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/records.hpp"
#include "util/result.hpp"

namespace vorflux::win {

[[nodiscard]] Result<std::optional<RegData>> reg_read(std::string_view key, std::string_view name);
[[nodiscard]] Status reg_write(std::string_view key, std::string_view name, const RegData& data);
[[nodiscard]] Status reg_delete(std::string_view key, std::string_view name);
std::vector<std::string> reg_subkeys(std::string_view key);

}  // namespace vorflux::win
