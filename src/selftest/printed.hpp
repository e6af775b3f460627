#pragma once
// Printed forms of the values the self-test report shows: results as Ok(..)
// or Err("..."), optionals as Some(..) or None, lists in brackets, sorted
// sets in braces, pairs in parentheses.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/debug_text.hpp"
#include "platform/system_ops.hpp"
#include "util/result.hpp"

namespace vorflux::printed {

inline std::string text(std::string_view t) { return quoted_debug_text(t); }
inline std::string yes_no(bool b) { return b ? "true" : "false"; }

inline std::string value(std::int64_t n) { return std::to_string(n); }
inline std::string value(std::uint64_t n) { return std::to_string(n); }
inline std::string value(std::int32_t n) { return std::to_string(n); }
inline std::string value(std::uint32_t n) { return std::to_string(n); }
inline std::string value(const std::string& t) { return text(t); }
inline std::string value(PriorityClass p) { return priority_class_debug_text(p); }
inline std::string value(Genre g) { return genre_debug_text(g); }

// Declared before any use, so nested forms (a result of a list) find each other.
template <class T>
std::string value(const std::vector<T>& items);
template <class T, std::size_t N>
std::string value(const std::array<T, N>& items);
template <class T>
std::string value(const std::set<T>& items);
template <class T>
std::string value(const std::optional<T>& v);
template <class T>
std::string value(const Result<T>& r);

template <class It>
std::string joined(It first, It last, const char* open, const char* close) {
  std::string out = open;
  for (It it = first; it != last; ++it) {
    if (it != first) out += ", ";
    out += value(*it);
  }
  return out + close;
}

template <class T>
std::string value(const std::vector<T>& items) {
  return joined(items.begin(), items.end(), "[", "]");
}
template <class T, std::size_t N>
std::string value(const std::array<T, N>& items) {
  return joined(items.begin(), items.end(), "[", "]");
}
template <class T>
std::string value(const std::set<T>& items) {
  return joined(items.begin(), items.end(), "{", "}");
}

template <class T>
std::string value(const std::optional<T>& v) {
  return v ? "Some(" + value(*v) + ")" : "None";
}

template <class T>
std::string value(const Result<T>& r) {
  return r ? "Ok(" + value(*r) + ")" : "Err(" + text(r.error()) + ")";
}
inline std::string value(const Status& s) { return s ? "Ok(())" : "Err(" + text(s.error()) + ")"; }

}  // namespace vorflux::printed
