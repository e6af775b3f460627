// The library files outside Windows (Windows: win/real_files_win.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <type_traits>

#include "games/library/library.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace vorflux {
namespace {

namespace fs = std::filesystem;

// Paths are UTF-8 in our code; never the ANSI code page.
std::optional<fs::path> to_path(const std::string& text) {
  try {
    return fs::path(std::u8string(text.begin(), text.end()));
  } catch (...) {
    return std::nullopt;
  }
}

// A file name as UTF-8, invalid characters replaced by U+FFFD.
template <class Native>
std::string native_text(const Native& native) {
  if constexpr (std::is_same_v<typename Native::value_type, wchar_t>) {
    return utf16_to_utf8(std::u16string(native.begin(), native.end()));
  } else {
    std::string out;
    std::size_t pos = 0;
    std::string_view bytes(native);
    while (pos < bytes.size()) utf8::append(out, utf8::next(bytes, pos));
    return out;
  }
}

std::string name_text(const fs::path& name) { return native_text(name.native()); }

// Reads up to `n` bytes, fewer only at the end of the file; nothing on an error.
std::optional<std::size_t> read_up_to(int fd, char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::nullopt;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

}  // namespace

std::optional<std::vector<std::string>> RealLibraryFiles::list_dir(const std::string& path) const {
  auto p = to_path(path);
  if (!p) return std::nullopt;
  std::error_code ec;
  fs::directory_iterator it(*p, ec);
  if (ec) return std::nullopt;
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    names.push_back(name_text(it->path().filename()));
  }
  return names;
}

std::optional<std::string> RealLibraryFiles::read_file(const std::string& path, std::size_t max_bytes) const {
  auto p = to_path(path);
  if (!p) return std::nullopt;
  const int fd = ::open(p->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<std::uintmax_t>(st.st_size) > max_bytes)
    return std::nullopt;
  // One buffer of the file's size: grown as it is read, it would cost up to
  // twice that. One byte more tells a file that grew meanwhile.
  const auto size = static_cast<std::size_t>(st.st_size);
  std::string data(size + 1, '\0');
  auto got = read_up_to(fd, data.data(), data.size());
  if (!got) return std::nullopt;
  data.resize(*got);
  if (*got > size) {  // it grew: read on, up to the limit
    char buf[65536];
    for (;;) {
      if (data.size() > max_bytes) return std::nullopt;
      auto more = read_up_to(fd, buf, sizeof buf);
      if (!more) return std::nullopt;
      if (*more == 0) break;
      data.append(buf, *more);
    }
  }
  return data;
}

bool RealLibraryFiles::is_dir(const std::string& path) const {
  auto p = to_path(path);
  if (!p) return false;
  std::error_code ec;
  return fs::is_directory(*p, ec);
}

}  // namespace vorflux
