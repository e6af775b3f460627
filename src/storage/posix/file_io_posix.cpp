// The file operations of the stores on the host (POSIX). The Windows build
// uses storage/win/file_io_win.cpp instead.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "storage/file_io.hpp"

namespace vorflux::files {
namespace {

std::string errno_text(int e) { return std::error_code(e, std::generic_category()).message(); }

// Call this directly after the failed call, since any other call may change errno. Where a close
// comes in between, the code saves errno first.
std::unexpected<std::string> last_error() { return fail(errno_text(errno)); }

// Writes all of `text` to `fd`; closes it when the write fails.
Status write_all(int fd, std::string_view text) {
  // One write may take only part of the text: if 60 of 100 bytes go out, done becomes 60 and the
  // next round sends the last 40. An interrupted call is repeated without moving on.
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return fail(errno_text(e));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// Writes all of `text` to `fd`, flushes it to the disk and closes it.
Status write_all_and_close(int fd, std::string_view text) {
  // write_all has already closed fd when it fails. Closing it again could hit a descriptor that
  // another thread has just opened.
  if (auto written = write_all(fd, text); !written) return written;
  if (::fsync(fd) != 0) {
    const int e = errno;
    ::close(fd);
    return fail(errno_text(e));
  }
  // Some file systems report a late write error only on close, so its result counts too.
  if (::close(fd) != 0) return last_error();
  return {};
}

}  // namespace

std::expected<std::string, ReadError> read_whole(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    // ENOTDIR means that a part of the path is a file, as with a/b where a is a file. The target
    // cannot exist then, so this also counts as not found.
    return std::unexpected(ReadError{e == ENOENT || e == ENOTDIR, errno_text(e)});
  }
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return std::unexpected(ReadError{false, errno_text(e)});
    }
    // Zero bytes mark the end of the file; an empty file therefore gives an empty string, not an
    // error.
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// Access lists are Windows-only; a link in place of the protected folder is
// refused here too.
Status create_folders(const fs::path& dir, bool protect) {
  // lstat looks at the link itself, where stat would follow it. Only the last part of the path is
  // checked.
  if (struct stat st{}; protect && ::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return fail(kFolderIsLink);
  std::vector<fs::path> missing;
  // Climbs to the nearest existing folder. For /a/b/c with only /a present, it collects /a/b/c and
  // then /a/b, and the loop below creates them in reverse, parent first.
  for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
    struct stat st{};
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return fail(errno_text(ENOTDIR));
      break;
    }
    if (errno != ENOENT) return last_error();
    missing.push_back(p);
    // The root is its own parent, so without this stop the climb would never end.
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // EEXIST is accepted because someone else may have created the folder since the check.
    if (::mkdir(it->c_str(), 0755) != 0 && errno != EEXIST) return last_error();
  }
  return {};
}

Status write_flushed(const fs::path& file, std::string_view text) {
  // The old content is gone once the open succeeds, so a failed write leaves an empty or partial
  // file.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return last_error();
  return write_all_and_close(fd, text);
}

Status write_new_flushed(const fs::path& file, std::string_view text) {
  (void)::unlink(file.c_str());  // a folder in its place stays, and the open fails
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return last_error();
  return write_all_and_close(fd, text);
}

Status append_no_follow(const fs::path& file, std::string_view text) {
  // O_APPEND puts each write at the current end of the file. There is no fsync here, unlike the
  // two functions above.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return last_error();
  if (auto written = write_all(fd, text); !written) return written;
  if (::close(fd) != 0) return last_error();
  return {};
}

Status replace(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

Status remove(const fs::path& file) {
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return last_error();
  return {};
}

std::optional<std::chrono::system_clock::time_point> modified(const fs::path& file) {
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  using namespace std::chrono;
  // The clock's tick may be coarser than a nanosecond, so an explicit cast is needed; it drops the
  // extra digits.
  return system_clock::time_point(duration_cast<system_clock::duration>(
      seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)));
}

}  // namespace vorflux::files
