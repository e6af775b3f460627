#include "platform/log.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <system_error>

#include "storage/data_dir.hpp"
#include "storage/file_io.hpp"
#include "storage/store.hpp"

namespace vorflux {

std::filesystem::path log_file_path(const std::filesystem::path& data_dir) {
  return data_dir / "vorflux.log";
}

std::string log_line_text(std::int64_t unix_seconds, std::string_view message) {
  return fmt::format("[{}] {}\n", unix_seconds, message);
}

void append_log_line(const std::filesystem::path& data_dir, std::string_view message,
                     std::int64_t unix_seconds) {
  std::error_code ec;
  std::filesystem::path path = log_file_path(data_dir);
  // The log is often the first to create the folder: it must get the same
  // protected access list as when a store creates it.
  (void)create_data_folder(data_dir);
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > kLogRestartSize) std::filesystem::remove(path, ec);
  // Never through a link: the program runs elevated.
  (void)files::append_no_follow(path, log_line_text(unix_seconds, message));
}

void log_line(std::string_view message) {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  append_log_line(resolve_data_dir(), message, seconds < 0 ? 0 : seconds);
}

std::string fatal_box_text(std::string_view message, const std::filesystem::path& log_path) {
  return fmt::format("{}\n\nDetails are in {}", message, files::path_text(log_path));
}

}  // namespace vorflux
