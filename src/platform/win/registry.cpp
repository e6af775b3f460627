/*
 * Reads, writes and deletes registry values and lists subkeys, with each key given as one text
 * path. Every operation splits that path into a root and a subkey and opens the key for that call
 * alone, while RegData is converted to and from raw bytes by shared helpers. Absence is no error:
 * reading a missing key or value gives an empty optional, and deleting one succeeds.
 */
#include "platform/win/registry.hpp"

#include <windows.h>

#include <algorithm>

#include "platform/registry_data.hpp"
#include "util/win/win_util.hpp"

namespace vorflux::win {
namespace {

struct OpenKey {
  HKEY root;
  std::wstring subkey;
};

Result<OpenKey> split_key(std::string_view key) {
  auto path = parse_reg_key(key);
  if (!path) return fail(path.error());
  // Any root other than current_user ends up at HKEY_LOCAL_MACHINE, so a new RegRoot value needs
  // its own case here.
  HKEY root = path->root == RegRoot::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  return OpenKey{root, widen(path->subkey)};
}

// Owns one open key and closes it at scope end; copying is barred so that a handle is not closed
// twice. Pass out() to a single open call, since it does not close a key already held.
class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (h_) RegCloseKey(h_);
  }
  HKEY* out() { return &h_; }
  HKEY get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

}  // namespace

Result<std::optional<RegData>> reg_read(std::string_view key, std::string_view name) {
  auto where = split_key(key);
  if (!where) return fail(where.error());
  std::wstring value_name = widen(name);
  Key k;
  LSTATUS s = RegOpenKeyExW(where->root, where->subkey.c_str(), 0, KEY_READ, k.out());
  if (s == ERROR_FILE_NOT_FOUND) return std::optional<RegData>();
  if (s != ERROR_SUCCESS) return fail(step_failed("open registry key", static_cast<DWORD>(s)));
  DWORD type = 0, size = 0;
  // With no buffer this call only reports the size, which decides the allocation below.
  s = RegQueryValueExW(k.get(), value_name.c_str(), nullptr, &type, nullptr, &size);
  if (s == ERROR_FILE_NOT_FOUND) return std::optional<RegData>();
  if (s != ERROR_SUCCESS) {
    return fail(step_failed("read registry value size", static_cast<DWORD>(s)));
  }
  // One spare byte keeps the buffer pointer valid for a value of 0 bytes.
  std::vector<std::uint8_t> buffer(static_cast<size_t>(size) + 1, 0);
  DWORD got = size;
  s = RegQueryValueExW(k.get(), value_name.c_str(), nullptr, &type, buffer.data(), &got);
  if (s != ERROR_SUCCESS) return fail(step_failed("read registry value", static_cast<DWORD>(s)));
  // The value can change between the two queries. If it shrank from 10 bytes to 6, only those 6
  // are decoded; if it grew, the second query fails with ERROR_MORE_DATA and that is returned.
  size_t length = std::min<size_t>(size, got);
  return std::optional<RegData>(
      decode_reg_value(type, std::span<const std::uint8_t>(buffer.data(), length)));
}

Status reg_write(std::string_view key, std::string_view name, const RegData& data) {
  auto where = split_key(key);
  if (!where) return fail(where.error());
  std::wstring value_name = widen(name);
  Key k;
  // Opens the key if it exists and otherwise creates it, along with any missing parents.
  LSTATUS s = RegCreateKeyExW(where->root, where->subkey.c_str(), 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, k.out(), nullptr);
  if (s != ERROR_SUCCESS) return fail(step_failed("create registry key", static_cast<DWORD>(s)));
  RegBytes bytes = encode_reg_value(data);
  // The registry adds a terminator to string data whose last unit is not NUL
  // when the unit after it is NUL. Bytes after the data that are not zero keep
  // the stored value exactly what reg_read gave.
  std::vector<std::uint8_t> buffer = bytes.bytes;
  buffer.insert(buffer.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  // The length passed leaves out the four extra bytes: 6 bytes of data make a buffer of 10, and 6
  // are stored.
  s = RegSetValueExW(k.get(), value_name.c_str(), 0, bytes.type, buffer.data(),
                     static_cast<DWORD>(bytes.bytes.size()));
  if (s != ERROR_SUCCESS) return fail(step_failed("write registry value", static_cast<DWORD>(s)));
  return {};
}

Status reg_delete(std::string_view key, std::string_view name) {
  auto where = split_key(key);
  if (!where) return fail(where.error());
  std::wstring value_name = widen(name);
  Key k;
  LSTATUS s = RegOpenKeyExW(where->root, where->subkey.c_str(), 0, KEY_SET_VALUE, k.out());
  if (s == ERROR_FILE_NOT_FOUND) return {};
  if (s != ERROR_SUCCESS) return fail(step_failed("open registry key", static_cast<DWORD>(s)));
  s = RegDeleteValueW(k.get(), value_name.c_str());
  if (s == ERROR_FILE_NOT_FOUND) return {};
  if (s != ERROR_SUCCESS) return fail(step_failed("delete registry value", static_cast<DWORD>(s)));
  return {};
}

// A bad path or a key that cannot be opened gives an empty list, the same as a key with no
// subkeys.
std::vector<std::string> reg_subkeys(std::string_view key) {
  std::vector<std::string> names;
  auto where = split_key(key);
  if (!where) return names;
  Key k;
  if (RegOpenKeyExW(where->root, where->subkey.c_str(), 0, KEY_READ, k.out()) != ERROR_SUCCESS) {
    return names;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    // A key name has at most 255 characters, so 256 leaves room for the terminator. The call
    // overwrites length with the name's length, so it is set again for each index.
    DWORD length = 256;
    if (RegEnumKeyExW(k.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      // The normal end is ERROR_NO_MORE_ITEMS; any other error also ends the loop and keeps the
      // names found so far.
      break;
    }
    names.push_back(narrow(std::wstring_view(name, length)));
  }
  return names;
}

}  // namespace vorflux::win
