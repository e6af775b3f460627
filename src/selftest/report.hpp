#pragma once
// The self-test report: every line goes to standard output and to the
// report file at once, in the order the checks run, and the failure count.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vorflux {

inline constexpr const char* kSelftestReportFile = "vorflux-selftest.log";

class Report {
 public:
  using Sink = std::function<void(std::string_view)>;

  // `out` gets each line with its line break; `file` (when open) the line
  // and "\n". A failed write to the file is ignored.
  Report(Sink out, std::unique_ptr<std::ofstream> file);

  // Creates the report file anew (truncating an old one); the error is the
  // system's text.
  [[nodiscard]] static Result<std::unique_ptr<std::ofstream>> create_file(
      const std::filesystem::path& path);

  void line(std::string_view text);
  // A line that begins with "\n", so an empty line stands before it.
  void heading(std::string_view title);
  // Lines with a status word; fail adds one to the failure count.
  void ok(std::string_view text);
  void fail(std::string_view text);
  void skip(std::string_view text);
  void note(std::string_view text);

  std::int32_t failures() const { return failures_; }
  void close();

 private:
  Sink out_;
  std::unique_ptr<std::ofstream> file_;
  std::int32_t failures_ = 0;
};

}  // namespace vorflux
