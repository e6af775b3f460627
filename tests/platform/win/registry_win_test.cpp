/*
 * Tests registry reading, writing, deleting and listing against the real registry, inside a key
 * that each test clears before and after itself. The stored and store helpers call Windows
 * directly, so what our code wrote is checked by a separate reader and what it reads was put there
 * by a separate writer. Together they show that a value can be read, deleted and written back
 * without changing its type or a single byte. Missing keys and values are ordinary results here,
 * while an unsupported root is an error.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/registry_data.hpp"
#include "platform/win/win_ops.hpp"
#include "util/win/win_util.hpp"

namespace vorflux {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A test key under HKCU\Software, removed with everything in it afterwards.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time apart. sub_ and key_ name the
    // same key: the first for direct Windows calls, the second in the form our own functions take.
    sub_ = L"Software\\VorfluxTest-" + std::to_wstring(GetCurrentProcessId());
    key_ = "HKCU\\" + win::narrow(sub_);
    // Clears what an earlier run with the same process id may have left behind; the result is
    // ignored because normally there is nothing.
    RegDeleteTreeW(HKEY_CURRENT_USER, sub_.c_str());
  }
  void TearDown() override {
    // "Not found" is fine, as a test that writes nothing never creates the key.
    LSTATUS s = RegDeleteTreeW(HKEY_CURRENT_USER, sub_.c_str());
    EXPECT_TRUE(s == ERROR_SUCCESS || s == ERROR_FILE_NOT_FOUND) << s;
  }

  // What the registry holds, read around our code.
  std::pair<DWORD, Bytes> stored(const std::string& name) {
    HKEY k;
    // A missing key and a missing value both give type 0 and no bytes, which callers use to check
    // that a value is gone.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, sub_.c_str(), 0, KEY_READ, &k) != 0) return {0, {}};
    // On input size is the room in the buffer, on output the length of the data. A value longer
    // than 4096 bytes fails the query and would look missing, so test data must stay below that.
    DWORD type = 0, size = 4096;
    Bytes data(size);
    LSTATUS s = RegQueryValueExW(k, win::widen(name).c_str(), nullptr, &type, data.data(), &size);
    RegCloseKey(k);
    if (s != 0) return {0, {}};
    data.resize(size);
    return {type, data};
  }
  // Stores exact bytes, from a buffer with non-zero bytes after the data.
  void store(const std::string& name, DWORD type, const Bytes& bytes) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, sub_.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &k, nullptr),
              0);
    Bytes buf = bytes;
    // The length passed below leaves these bytes out. If zeros followed the data instead, Windows
    // could count them as the terminator of a string that was stored without one, and the
    // unterminated cases would not be stored as given.
    buf.insert(buf.end(), {0xEE, 0xEE, 0xEE, 0xEE});
    EXPECT_EQ(RegSetValueExW(k, win::widen(name).c_str(), 0, type, buf.data(),
                             static_cast<DWORD>(bytes.size())),
              0);
    RegCloseKey(k);
  }

  WinOps ops_;
  std::wstring sub_;
  std::string key_;
};

TEST_F(Registry, EveryFormRoundTripsByteForByte) {
  const Bytes abc_no_nul = {'a', 0, 'b', 0, 'c', 0};
  const Bytes abc_two_nul = {'a', 0, 'b', 0, 'c', 0, 0, 0, 0, 0};
  // Three bytes are one and a half UTF-16 units, so no string form could reproduce them.
  const Bytes odd = {'a', 0, 'b'};
  const Bytes surrogate = {0x00, 0xD8, 0, 0};
  const Bytes multi = {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0};
  const Bytes expand = {'%', 0, 'X', 0, '%', 0, 0, 0};
  const Bytes qword = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    const char* name;
    DWORD type;
    Bytes bytes;
    RegData read_as;
  } cases[] = {
      {"sz", REG_SZ, {'a', 0, 'b', 0, 'c', 0, 0, 0}, RegSz{"abc"}},
      {"sz empty", REG_SZ, {0, 0}, RegSz{""}},
      {"sz accent", REG_SZ, {0xE9, 0, 0, 0}, RegSz{"\xc3\xa9"}},
      {"sz without terminator", REG_SZ, abc_no_nul, RegRaw{1, abc_no_nul}},
      {"sz two terminators", REG_SZ, abc_two_nul, RegRaw{1, abc_two_nul}},
      {"sz zero bytes", REG_SZ, {}, RegRaw{1, {}}},
      {"sz odd", REG_SZ, odd, RegRaw{1, odd}},
      {"sz lone surrogate", REG_SZ, surrogate, RegRaw{1, surrogate}},
      {"dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, RegDword{0x12345678}},
      {"dword of 8 bytes", REG_DWORD, qword, RegRaw{4, qword}},
      {"qword", REG_QWORD, qword, RegRaw{11, qword}},
      {"expand", REG_EXPAND_SZ, expand, RegRaw{2, expand}},
      {"multi", REG_MULTI_SZ, multi, RegRaw{7, multi}},
      {"binary", REG_BINARY, {0, 255, 0}, RegRaw{3, {0, 255, 0}}},
      {"binary empty", REG_BINARY, {}, RegRaw{3, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store(c.name, c.type, c.bytes);
    auto read = ops_.reg_read(key_, c.name);
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ(**read, c.read_as);
    // Deleting and writing back what was read restores the same bytes.
    ASSERT_TRUE(ops_.reg_delete(key_, c.name));
    // The value must really be gone. Otherwise the comparison after the write could succeed on the
    // bytes that store left there.
    ASSERT_EQ(stored(c.name).first, 0u);
    ASSERT_TRUE(ops_.reg_write(key_, c.name, **read));
    EXPECT_EQ(stored(c.name), (std::pair<DWORD, Bytes>{c.type, c.bytes}));
  }
}

TEST_F(Registry, WriteForms) {
  ASSERT_TRUE(ops_.reg_write(key_ + "\\deeper\\still", "d", RegDword{7}));  // parents created
  EXPECT_EQ(ops_.reg_read(key_ + "\\deeper\\still", "d").value(), RegData(RegDword{7}));
  ASSERT_TRUE(ops_.reg_write(key_, "", RegSz{""}));  // the default value
  EXPECT_EQ(stored(""), (std::pair<DWORD, Bytes>{REG_SZ, {0, 0}}));
  ASSERT_TRUE(ops_.reg_write(key_, "text", RegSz{"x\xe2\x82\xac"}));
  // The three UTF-8 bytes are U+20AC, stored low byte first as AC 20 and followed by the two-byte
  // terminator.
  EXPECT_EQ(stored("text"), (std::pair<DWORD, Bytes>{REG_SZ, {'x', 0, 0xAC, 0x20, 0, 0}}));
  // Only direct children are listed: "still" lies one level further down and does not appear.
  EXPECT_EQ(ops_.reg_subkeys(key_), std::vector<std::string>{"deeper"});
}

TEST_F(Registry, MissingKeysAndValues) {
  std::string missing = key_ + "\\missing";
  // A missing key is a successful read that holds no value, so value() works and gives nullopt.
  // The same goes for a missing value in a key that exists.
  EXPECT_EQ(ops_.reg_read(missing, "v").value(), std::nullopt);
  ASSERT_TRUE(ops_.reg_write(key_, "present", RegDword{1}));
  EXPECT_EQ(ops_.reg_read(key_, "absent").value(), std::nullopt);
  // Deleting what is not there succeeds, since the wanted state is already reached.
  EXPECT_TRUE(ops_.reg_delete(key_, "absent"));
  EXPECT_TRUE(ops_.reg_delete(missing, "v"));
  HKEY k;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (sub_ + L"\\missing").c_str(), 0, KEY_READ, &k),
            ERROR_FILE_NOT_FOUND);  // deleting created nothing
  // A missing key lists as empty, the same as a key without subkeys.
  EXPECT_EQ(ops_.reg_subkeys(missing), std::vector<std::string>{});
  EXPECT_FALSE(ops_.reg_subkeys("HKCU\\").empty());
  EXPECT_FALSE(ops_.reg_subkeys("HKLM\\SOFTWARE").empty());
}

// Reading, writing and deleting give the same message for a bad root. Listing returns a plain
// vector with no room for an error, so a bad root gives an empty list there.
TEST_F(Registry, OnlyTheTwoRootsAreAccepted) {
  for (const char* key : {"hkcu\\Software", "HKEY_CURRENT_USER\\Software", "HKCR\\.txt", "HKU\\"}) {
    std::string want = std::string("unsupported registry root in ") + key;
    EXPECT_EQ(ops_.reg_read(key, "v").error(), want);
    EXPECT_EQ(ops_.reg_write(key, "v", RegDword{1}).error(), want);
    EXPECT_EQ(ops_.reg_delete(key, "v").error(), want);
    EXPECT_EQ(ops_.reg_subkeys(key), std::vector<std::string>{});
  }
  // The hive's root itself is reachable.
  auto read = ops_.reg_read("HKCU\\", "VorfluxNoSuchValue");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, std::nullopt);
}

}  // namespace
}  // namespace vorflux
