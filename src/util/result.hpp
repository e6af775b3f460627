#pragma once
// Fallible operations return a value or a short English error text.
#include <expected>
#include <string>

namespace vorflux {

template <class T>
using Result = std::expected<T, std::string>;

// Success without a value, or the error text.
using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

}  // namespace vorflux
