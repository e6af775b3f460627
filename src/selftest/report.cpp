/*
 * Sends each report line to the sink and, while it is open, to the file. The status methods add a
 * prefix and all end in line(), so both outputs get the same text in the same order.
 */
#include "selftest/report.hpp"

#include "storage/file_io.hpp"

namespace vorflux {

Report::Report(Sink out, std::unique_ptr<std::ofstream> file)
    : out_(std::move(out)), file_(std::move(file)) {}

Result<std::unique_ptr<std::ofstream>> Report::create_file(const std::filesystem::path& path) {
  // Created (or emptied) first through the system, for its error text.
  if (auto made = files::write_flushed(path, ""); !made) return vorflux::fail(made.error());
  // Binary mode keeps "\n" from becoming "\r\n" on Windows.
  auto file = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::app);
  if (!file->is_open()) return vorflux::fail("cannot open " + files::path_text(path));
  return file;
}

void Report::line(std::string_view text) {
  std::string with_break(text);
  with_break += '\n';
  if (out_) out_(with_break);
  if (file_ && file_->is_open()) {
    // Flushed at once: a run that dies halfway still leaves its lines.
    file_->write(with_break.data(), static_cast<std::streamsize>(with_break.size()));
    file_->flush();
    // Clears the error bits, or one failed write would block all later ones.
    file_->clear();
  }
}

void Report::heading(std::string_view title) {
  std::string text(1, '\n');
  text.append(title);
  line(text);
}
void Report::ok(std::string_view text) { line("OK   " + std::string(text)); }
void Report::fail(std::string_view text) {
  ++failures_;
  line("FAIL " + std::string(text));
}
void Report::skip(std::string_view text) { line("SKIP " + std::string(text)); }
void Report::note(std::string_view text) { line("NOTE " + std::string(text)); }

// Later lines go to the sink alone; the failure count stays readable.
void Report::close() {
  if (file_) file_->close();
  file_.reset();
}

}  // namespace vorflux
