// The file operations of the stores on Windows, through the wide API.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <optional>
#include <vector>

#include "storage/file_io.hpp"
#include "storage/win/data_folder_acl.hpp"
#include "util/win/win_util.hpp"

namespace vorflux::files {
namespace {

// Call this straight after the failing function, since another system call may overwrite the
// thread's error code.
std::unexpected<std::string> last_error() { return fail(win::last_error_message()); }

bool is_folder(const fs::path& p) {
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
  // count as a folder.
  const DWORD attrs = GetFileAttributesW(p.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A security descriptor made from SDDL text, freed when it goes.
class Descriptor {
 public:
  // A constructor returns nothing, so a failed conversion leaves get() null and keeps the system's
  // code in error(). Test get() before using the descriptor.
  explicit Descriptor(const wchar_t* sddl) {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd_,
                                                              nullptr)) {
      error_ = GetLastError();
      sd_ = nullptr;
    }
  }
  ~Descriptor() {
    if (sd_) LocalFree(sd_);
  }
  // A copy would free the same block a second time.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  PSECURITY_DESCRIPTOR get() const { return sd_; }
  DWORD error() const { return error_; }

 private:
  PSECURITY_DESCRIPTOR sd_ = nullptr;
  DWORD error_ = 0;
};

// Gives an existing protected folder to Administrators with the data
// folder's access list, once per process and folder: another user may have
// created it first, with rights of their own.
Status secure_existing_folder(const fs::path& dir) {
  // The lock is held through the whole change, so a second thread asking for the same folder waits
  // until its access list is in place.
  static std::mutex mutex;
  static std::set<std::wstring> secured;
  std::lock_guard lock(mutex);
  if (secured.contains(dir.wstring())) return {};
  const std::wstring sddl = std::wstring(L"O:BA") + kDataFolderSddl;
  Descriptor descriptor(sddl.c_str());
  if (!descriptor.get()) return fail(win::system_message(descriptor.error()));
  // Both pointers lead into the descriptor's own memory, so it has to outlive the
  // SetNamedSecurityInfoW call.
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted) ||
      !GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted))
    return last_error();
  std::wstring path = dir.wstring();
  // A bare PACL does not carry the P of the SDDL text. The PROTECTED flag is what stops the
  // parent's inheritable entries from being merged in.
  const DWORD r = SetNamedSecurityInfoW(
      path.data(), SE_FILE_OBJECT,
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, owner,
      nullptr, dacl, nullptr);
  if (r != ERROR_SUCCESS) return fail(win::system_message(r));
  // Remembered only after success, so a failed attempt is made again on the next call.
  secured.insert(dir.wstring());
  return {};
}

Status write_all(win::Handle& h, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // WriteFile counts in 32 bits, so longer texts go out in pieces of at most 1 GiB: 2.5 GiB
    // takes 1, 1 and 0.5 when each write is complete.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h.get(), text.data() + done, chunk, &written, nullptr)) return last_error();
    done += written;
  }
  return {};
}

// Writes all of `text` through `h`, flushes it to the disk and closes it.
Status write_all_and_close(win::Handle& h, std::string_view text) {
  // The flush needs the handle still open. The handle is then released from its wrapper and closed
  // by hand, so that an error from the close reaches the caller too.
  if (auto written = write_all(h, text); !written) return written;
  if (!FlushFileBuffers(h.get())) return last_error();
  const BOOL closed = CloseHandle(h.release());
  if (!closed) return last_error();
  return {};
}

}  // namespace

std::expected<std::string, ReadError> read_whole(const fs::path& file) {
  // Other readers, a rename and a delete are allowed meanwhile, but not writing: a file already
  // open for writing gives a sharing violation here.
  win::Handle h(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) {
    const DWORD e = GetLastError();
    // The flag is true when the file or a folder of its path does not exist. Any other error means
    // that something may be there but its content is unknown.
    return std::unexpected(ReadError{e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND,
                                     win::system_message(e)});
  }
  std::string out;
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.get(), buf, sizeof buf, &n, nullptr)) {
      return std::unexpected(ReadError{false, win::last_error_message()});
    }
    // A successful read of zero bytes is the end of the file, so an empty file gives an empty
    // string and no error.
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

// Walks up from `dir` to the nearest path that exists, then creates the missing ones in reverse.
// With C:\a present, C:\a\b\c collects c and b, and creates b before c.
Status create_folders(const fs::path& dir, bool protect) {
  std::vector<fs::path> missing;
  for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
    if (GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    missing.push_back(p);
    // A root is its own parent, so a missing drive would otherwise keep the loop running forever.
    if (p == p.parent_path()) break;
  }
  if (missing.empty()) {
    if (is_folder(dir)) {
      if (!protect) return {};
      // Checked before the access list is touched, so a link in the folder's place is refused and
      // not changed.
      if (GetFileAttributesW(dir.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) return fail(kFolderIsLink);
      return secure_existing_folder(dir);
    }
    // A file stands where the folder should be: let the system say so.
    if (!CreateDirectoryW(dir.c_str(), nullptr)) return last_error();
    return {};
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    SECURITY_ATTRIBUTES sa{};
    SECURITY_ATTRIBUTES* attributes = nullptr;
    std::optional<Descriptor> descriptor;
    // Only the last folder gets the program's access list; missing parents are created with the
    // system's defaults.
    if (protect && *it == dir) {
      descriptor.emplace(kDataFolderSddl);
      if (!descriptor->get()) return fail(win::system_message(descriptor->error()));
      sa.nLength = sizeof sa;
      sa.lpSecurityDescriptor = descriptor->get();
      sa.bInheritHandle = FALSE;
      attributes = &sa;
    }
    if (!CreateDirectoryW(it->c_str(), attributes)) {
      const DWORD e = GetLastError();
      if (e == ERROR_ALREADY_EXISTS && is_folder(*it)) continue;
      return fail(win::system_message(e));
    }
  }
  return {};
}

// CREATE_ALWAYS empties an existing file on opening, so a failure after that leaves it empty or
// partly written.
Status write_flushed(const fs::path& file, std::string_view text) {
  // Shared like the readers' handles, so a file that another program holds
  // open for reading can still be written in place.
  win::Handle h(CreateFileW(file.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return last_error();
  return write_all_and_close(h, text);
}

Status write_new_flushed(const fs::path& file, std::string_view text) {
  // DeleteFileW removes a link itself; a folder or a file held open stays,
  // and the creation below fails.
  (void)DeleteFileW(file.c_str());
  // CREATE_NEW fails if anything still has this name, and the share mode of 0 keeps others from
  // opening the file until it is closed.
  win::Handle h(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h) return last_error();
  return write_all_and_close(h, text);
}

// With append access alone, each write lands at the current end of the file, also when several
// handles append. The text is not flushed to the disk here.
Status append_no_follow(const fs::path& file, std::string_view text) {
  win::Handle h(CreateFileW(file.c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h) return last_error();
  // The link itself was opened, not its target, and asking the handle instead of the path means
  // the object checked is the one written.
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.get(), &info)) return last_error();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return fail("the file is a link to another place");
  return write_all(h, text);
}

// Write-through returns after the move has reached the disk. Copying is not allowed, so both paths
// must lie on the same volume.
Status replace(const fs::path& from, const fs::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return last_error();
  return {};
}

Status remove(const fs::path& file) {
  if (!DeleteFileW(file.c_str())) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return {};
    return fail(win::system_message(e));
  }
  return {};
}

// Empty on every failure, not just for a missing file.
std::optional<std::chrono::system_clock::time_point> modified(const fs::path& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return win::system_time(data.ftLastWriteTime);
}

}  // namespace vorflux::files
