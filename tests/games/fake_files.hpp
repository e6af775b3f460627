/*
 * Keeps files, folders and listings in containers keyed by normalize_path, so a lookup works under
 * each spelling that normalises alike. Tests fill it through add and add_dir, which also record
 * the parent folders, and the scan reads it through the const overrides. Listings keep names as
 * first spelled.
 */
#pragma once
// An in-memory file system with Windows path rules (names compared without
// regard to ASCII case) for the installed-game scan.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "games/library/library.hpp"

namespace vorflux::testing {

class FakeFiles final : public LibraryFiles {
 public:
  // Adds a file and every folder above it.
  void add(const std::string& path, std::string content) {
    files_[normalize_path(path)] = std::move(content);
    add_parents(path);
  }
  void add_dir(const std::string& path) {
    dirs_.insert(normalize_path(path));
    add_parents(path);
  }
  // A folder that exists but cannot be listed.
  void lock_dir(const std::string& path) { locked_.insert(normalize_path(path)); }

  std::optional<std::vector<std::string>> list_dir(const std::string& path) const override {
    std::string key = normalize_path(path);
    if (!dirs_.contains(key) || locked_.contains(key)) return std::nullopt;
    auto it = children_.find(key);
    if (it == children_.end()) return std::vector<std::string>{};
    return it->second;
  }
  std::optional<std::string> read_file(const std::string& path, std::size_t max_bytes) const override {
    ++reads;
    auto it = files_.find(normalize_path(path));
    // Content longer than max_bytes is refused whole, not cut short; exactly max_bytes still
    // reads.
    if (it == files_.end() || it->second.size() > max_bytes) return std::nullopt;
    return it->second;
  }
  bool is_dir(const std::string& path) const override { return dirs_.contains(normalize_path(path)); }

  // Counts failed reads too, and is mutable because read_file is const.
  mutable int reads = 0;

 private:
  void add_parents(const std::string& path) {
    std::string p = slashes_to_backslashes(path);
    while (true) {
      std::size_t cut = p.rfind('\\');
      if (cut == std::string::npos) return;
      std::string parent = p.substr(0, cut);
      std::string name = p.substr(cut + 1);
      auto& names = children_[normalize_path(parent)];
      bool known = false;
      for (const auto& n : names) known = known || normalize_path(n) == normalize_path(name);
      if (!known) names.push_back(name);
      // A folder already in dirs_ had its own parents recorded when it was added, so the walk can
      // stop. The child's name is stored before this check, so a new file in an old folder is
      // still listed.
      if (!dirs_.insert(normalize_path(parent)).second) return;
      p = parent;
    }
  }

  std::map<std::string, std::string> files_;
  std::set<std::string> dirs_;
  std::set<std::string> locked_;
  std::map<std::string, std::vector<std::string>> children_;
};

}  // namespace vorflux::testing
