#pragma once
// A fresh folder for one test, removed with everything in it afterwards.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "storage/file_io.hpp"

namespace vorflux::testing {

class TempDir {
 public:
  explicit TempDir(std::string_view tag = "engine") {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("vorflux-" + std::string(tag) + "-" + std::to_string(stamp) + "-" +
             std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }

 private:
  std::filesystem::path path_;
};

// The whole file as text; empty when it cannot be read.
inline std::string file_text(const std::filesystem::path& p) {
  auto r = files::read_whole(p);
  return r ? *r : std::string();
}

inline void put_file(const std::filesystem::path& p, std::string_view text) {
  (void)files::write_flushed(p, text);
}

// The names in a folder that begin with `prefix`.
inline int count_prefixed(const std::filesystem::path& dir, std::string_view prefix) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::u8string name = e.path().filename().u8string();
    if (std::string_view(reinterpret_cast<const char*>(name.data()), name.size()).starts_with(prefix))
      ++n;
  }
  return n;
}

}  // namespace vorflux::testing
