// The stores on real Windows paths: names outside ASCII, replacing a file,
// a file held open by another handle, and the data folder's access list.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/config.hpp"
#include "engine/process_start.hpp"
#include "engine/test_catalog.hpp"
#include "engine/undo_store.hpp"
#include "storage/data_dir.hpp"
#include "storage/file_io.hpp"
#include "storage/store.hpp"
#include "storage/win/data_folder_acl.hpp"
#include "support/temp_dir.hpp"
#include "util/win/win_util.hpp"

namespace vorflux {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Sets an environment variable for the test and puts it back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const std::wstring& value) : name_(name) {
    if (const wchar_t* old = _wgetenv(name)) old_ = old;
    _wputenv_s(name, value.c_str());
  }
  ~ScopedEnv() { _wputenv_s(name_, old_ ? old_->c_str() : L""); }

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

TEST(StoresOnWindows, FoldersAndFilesOutsideAscii) {
  TempDir dir;
  const fs::path folder = dir.path() / L"Donn\u00e9es \u2713 \U0001F3AE";
  const std::vector<Entry> one{{"standby_purge", prior::Nothing{}}};
  ASSERT_TRUE(save_session(folder, one).has_value());
  EXPECT_NE(GetFileAttributesW((folder / L"session.json").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(load_session(folder, testing::test_catalog().tweak), one);
  // The path in messages is UTF-8.
  EXPECT_EQ(files::path_text(folder).substr(files::path_text(dir.path()).size()),
            "\\Donn\xC3\xA9" "es \xE2\x9C\x93 \xF0\x9F\x8E\xAE");
}

TEST(StoresOnWindows, SaveReplacesAnExistingFile) {
  TempDir dir;
  testing::put_file(dir / "config.json", "old text");
  Config c = default_config();
  c.paused = true;
  ASSERT_TRUE(save_config(dir.path(), c).has_value());
  EXPECT_EQ(load_config(dir.path()), c);
  EXPECT_FALSE(fs::exists(dir / "config.json.tmp"));
  const auto written = files::modified(dir / "config.json");
  ASSERT_TRUE(written.has_value());
  EXPECT_LT(std::chrono::abs(std::chrono::system_clock::now() - *written), std::chrono::minutes(5));
}

TEST(StoresOnWindows, AFileHeldOpenIsNeitherReadNorReplaced) {
  TempDir dir;
  ASSERT_TRUE(save_journal(dir.path(), {{"standby_purge", prior::Nothing{}}}).has_value());
  const fs::path file = dir / "journal.json";
  HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(load_journal(dir.path(), testing::test_catalog().tweak).empty());
  auto r = save_journal(dir.path(), {});
  CloseHandle(held);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("cannot read journal.json: ")) << r.error();
  EXPECT_FALSE(fs::exists(dir / "journal.json.tmp"));
  // Readable again: the records are there, and saves work.
  EXPECT_EQ(load_journal(dir.path(), testing::test_catalog().tweak).size(), 1u);
  EXPECT_TRUE(save_journal(dir.path(), {}).has_value());
}

TEST(StoresOnWindows, SaveErrorsCarryTheSystemText) {
  TempDir dir;
  testing::put_file(dir / "data", "x");
  auto r = save_config(dir / "data", default_config());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "cannot create " + files::path_text(dir / "data") + ": " +
                           win::system_message(ERROR_ALREADY_EXISTS));
}

// The access list of a folder, as SDDL text of its DACL.
std::wstring dacl_text(const fs::path& folder, bool* is_protected) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  PACL dacl = nullptr;
  if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &dacl, nullptr, &sd) != ERROR_SUCCESS)
    return L"";
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(sd, &control, &revision);
  *is_protected = (control & SE_DACL_PROTECTED) != 0;
  wchar_t* text = nullptr;
  std::wstring out;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                           nullptr)) {
    out = text;
    LocalFree(text);
  }
  LocalFree(sd);
  return out;
}

// The three entries of the data folder's list: SYSTEM and Administrators
// full control, Users read and list, all inherited by files and folders.
void expect_data_folder_aces(PACL dacl) {
  ACL_SIZE_INFORMATION size{};
  EXPECT_TRUE(GetAclInformation(dacl, &size, sizeof size, AclSizeInformation));
  EXPECT_EQ(size.AceCount, 3u);
  if (size.AceCount != 3) return;
  const WELL_KNOWN_SID_TYPE who[] = {WinLocalSystemSid, WinBuiltinAdministratorsSid, WinBuiltinUsersSid};
  const DWORD rights[] = {FILE_ALL_ACCESS, FILE_ALL_ACCESS, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE};
  for (DWORD i = 0; i < 3; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Mask, rights[i]) << i;
    EXPECT_TRUE(IsWellKnownSid(&allowed->SidStart, who[i])) << i;
    EXPECT_EQ(allowed->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
              OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  }
}

// Wine keeps no access lists on files (it maps Unix modes), so there only
// the descriptor itself and the folder's creation can be checked.
bool under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The folder's access list is protected and holds exactly the data folder's
// entries; `administrators_own` also checks who owns it.
void expect_protected_data_folder(const fs::path& folder, bool administrators_own) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  PACL dacl = nullptr;
  PSID owner = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                  &owner, nullptr, &dacl, nullptr, &sd),
            static_cast<DWORD>(ERROR_SUCCESS));
  if (administrators_own) {
    EXPECT_TRUE(IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(sd, &control, &revision);
  EXPECT_NE(control & SE_DACL_PROTECTED, 0);
  expect_data_folder_aces(dacl);
  LocalFree(sd);
}

TEST(StoresOnWindows, TheDataFolderAccessList) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(files::kDataFolderSddl, SDDL_REVISION_1, &sd,
                                                                   nullptr));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(sd, &control, &revision);
  EXPECT_NE(control & SE_DACL_PROTECTED, 0);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted));
  ASSERT_TRUE(present && dacl);
  expect_data_folder_aces(dacl);
  LocalFree(sd);
}

TEST(StoresOnWindows, TheDefaultDataFolderIsCreatedWithItsAccessList) {
  TempDir base;
  ScopedEnv program_data(L"ProgramData", base.path().wstring());
  const auto folder = default_data_dir();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, base.path() / "Vorflux");
  ASSERT_TRUE(save_config(*folder, default_config()).has_value());
  EXPECT_EQ(load_config(*folder), default_config());
  ASSERT_TRUE(save_config(base / "chosen", default_config()).has_value());
  if (under_wine()) return;

  expect_protected_data_folder(*folder, false);
  // A folder the user chose keeps what it inherits.
  bool chosen_protected = true;
  dacl_text(base / "chosen", &chosen_protected);
  EXPECT_FALSE(chosen_protected);
}

// A folder link to test with: under Wine the prefix's own "dosdevices\c:"
// (a link Wine shows as a reparse point; Wine cannot make new ones), on
// Windows a new directory link.
std::optional<fs::path> folder_link(const TempDir& dir) {
  if (under_wine()) {
    const wchar_t* prefix = _wgetenv(L"WINEPREFIX");
    if (!prefix || *prefix != L'/') return std::nullopt;
    std::wstring path = std::wstring(L"Z:") + prefix + L"/dosdevices/c:";
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return fs::path(path);
  }
  fs::create_directories(dir / "target");
  const fs::path link = dir / "link";
  if (!CreateSymbolicLinkW(link.c_str(), (dir / "target").c_str(),
                           SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    return std::nullopt;
  return link;
}

TEST(StoresOnWindows, AnExistingProtectedFolderIsTakenOverUnlessItIsALink) {
  TempDir dir;
  const auto link = folder_link(dir);
  if (!link) GTEST_SKIP() << "no folder link can be made here";
  ASSERT_NE(GetFileAttributesW(link->c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(files::create_folders(*link, true), Status(fail(files::kFolderIsLink)));
  EXPECT_TRUE(files::create_folders(*link, false).has_value());  // a folder the user chose

  // Made by someone else, before the program: it gets the program's owner and list.
  const fs::path folder = dir / "made-before";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(files::create_folders(folder, true).has_value());
  ASSERT_TRUE(files::create_folders(folder, true).has_value());  // once per process
  if (under_wine()) return;  // Wine keeps no owners or access lists on files
  expect_protected_data_folder(folder, true);
}

// A temporary file that another program holds open (to read what is written,
// or to swap it) is never written through: the save fails instead.
TEST(StoresOnWindows, ATemporaryFileHeldOpenIsNotWrittenThrough) {
  TempDir dir;
  testing::put_file(dir / "journal.json.tmp", "planted");
  HANDLE held = CreateFileW((dir / "journal.json.tmp").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto r = save_journal(dir.path(), {});
  char buffer[64] = {};
  DWORD n = 0;
  ReadFile(held, buffer, sizeof buffer, &n, nullptr);
  CloseHandle(held);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("cannot write " + files::path_text(dir / "journal.json.tmp") + ": ")) << r.error();
  EXPECT_EQ(std::string(buffer, n), "planted");
  EXPECT_FALSE(fs::exists(dir / "journal.json"));
  EXPECT_TRUE(save_journal(dir.path(), {}).has_value());  // once it is let go
}

TEST(StoresOnWindows, ProcessStartTimes) {
  const auto started = process_start_time(GetCurrentProcessId());
  ASSERT_TRUE(started.has_value());
  const auto now = std::chrono::system_clock::now();
  EXPECT_LE(*started, now);
  EXPECT_GT(*started, now - std::chrono::hours(2));
  EXPECT_FALSE(process_start_time(0xFFFFFFF0u).has_value());
}

}  // namespace
}  // namespace vorflux
