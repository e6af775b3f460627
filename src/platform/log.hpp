#pragma once
// The log file "vorflux.log" in the data folder, and the fatal-error text.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vorflux {

inline constexpr std::uintmax_t kLogRestartSize = 262144;

std::filesystem::path log_file_path(const std::filesystem::path& data_dir);

// "[{unix seconds}] {message}\n".
std::string log_line_text(std::int64_t unix_seconds, std::string_view message);

// Appends one line to the log in `data_dir`, creating the folder; a log
// larger than kLogRestartSize is deleted first. Every failure is ignored.
void append_log_line(const std::filesystem::path& data_dir, std::string_view message,
                     std::int64_t unix_seconds);

// append_log_line in resolve_data_dir() at the current time. Any thread.
void log_line(std::string_view message);

// The fatal-error box text: "{message}\n\nDetails are in {log path}".
std::string fatal_box_text(std::string_view message, const std::filesystem::path& log_path);

}  // namespace vorflux
