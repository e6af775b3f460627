// Functions that an older Windows or Wine lacks are looked up at run time;
// a static import of one would kill the process when called there.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "support/win/run.hpp"
#include "util/exe_key.hpp"

namespace vorflux::testing {
namespace {

struct Import {
  std::string dll;  // lower case
  std::string function;
};

// The import table of a 64-bit PE file, read from the file itself.
std::vector<Import> pe_imports(const std::wstring& path) {
  // Reads the whole file into memory and walks it in its on-disk layout, without loading it as a
  // module. The result is empty when the headers are not those of a 64-bit image.
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto at = [&](size_t offset, size_t size) -> const char* {
    return offset + size <= file.size() ? file.data() + offset : nullptr;
  };
  std::vector<Import> out;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
  if (!dos) return out;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(
      at(static_cast<size_t>(dos->e_lfanew), sizeof(IMAGE_NT_HEADERS64)));
  // A 32-bit image has a different optional header and 4-byte thunks, so the reads below would not
  // fit it.
  if (!nt || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) return out;
  // The section headers follow the optional header, whose real length is recorded in the file
  // header and need not equal the size of the structure.
  const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
      reinterpret_cast<const char*>(&nt->OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader);
  // Addresses in the tables are relative to the loaded image, while the file packs its sections
  // differently. With a section at VirtualAddress 0x2000 and PointerToRawData 0x600, the address
  // 0x2010 becomes file offset 0x610. The range uses SizeOfRawData because only that much of a
  // section is present in the file.
  auto offset_of = [&](DWORD rva) -> size_t {
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const auto& s = sections[i];
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData) {
        return rva - s.VirtualAddress + s.PointerToRawData;
      }
    }
    return static_cast<size_t>(-1);
  };
  // Reads up to the terminating NUL or the end of the file. An address that lies in no section
  // gives an empty string.
  auto text_at = [&](DWORD rva) {
    size_t off = offset_of(rva);
    std::string s;
    while (off < file.size() && file[off]) s += file[off++];
    return s;
  };
  DWORD table = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  // One descriptor per DLL; the array has no count and ends at an entry whose Name is 0.
  for (size_t off = offset_of(table);; off += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
        at(off, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
    if (!d || d->Name == 0) break;
    std::string dll = ascii_lower(text_at(d->Name));
    // Either array can lead to the names in a file on disk; the first is optional, and a 0 there
    // means that the second must be used.
    DWORD thunks = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
    // Thunks are 8 bytes each in a 64-bit image and end with a zero one.
    for (size_t t = offset_of(thunks);; t += 8) {
      const char* p = at(t, 8);
      if (!p) break;
      std::uint64_t thunk;
      // Copied rather than read through a cast pointer, as the offset in the buffer need not be
      // aligned.
      std::memcpy(&thunk, p, 8);
      if (thunk == 0) break;
      // The top bit marks an import by number, which has no name to record.
      if (thunk & IMAGE_ORDINAL_FLAG64) continue;
      // The thunk points at a 2-byte hint that stands before the name, so the text starts 2 bytes
      // further on.
      out.push_back({dll, text_at(static_cast<DWORD>(thunk) + 2)});
    }
  }
  return out;
}

// Looks at both the test program and the application, which must lie in the same folder. A name
// added to the run-time lookups has to be added to this list too, or a static import of it goes
// unnoticed.
TEST(WinImports, NoStaticImportOfRunTimeFunctions) {
  const std::set<std::string> run_time = {
      "PowerGetActiveScheme",  "PowerSetActiveScheme",   "PowerReadFriendlyName",
      "PowerReadACValueIndex", "PowerReadDCValueIndex",  "PowerWriteACValueIndex",
      "PowerWriteDCValueIndex", "PowerGetEffectiveOverlayScheme", "PowerSetActiveOverlayScheme",
      "GetSystemCpuSetInformation", "GetProcessDefaultCpuSets", "SetProcessDefaultCpuSets",
      "NtSetSystemInformation"};
  for (const wchar_t* exe : {L"vorflux_tests.exe", L"vorflux.exe"}) {
    std::vector<Import> imports = pe_imports(test_exe_dir() + exe);
    // Without this, a file that could not be read would give no imports and pass the checks below.
    ASSERT_FALSE(imports.empty()) << "no import table read from " << exe;
    for (const auto& i : imports) {
      EXPECT_FALSE(run_time.contains(i.function)) << i.dll << "!" << i.function;
      // Stricter than the list: no named import from this DLL is accepted, whichever function it
      // is. The comparison relies on the DLL name having been lower-cased.
      EXPECT_NE(i.dll, "powrprof.dll") << i.function;
    }
  }
}

}  // namespace
}  // namespace vorflux::testing
