// The one text widening, error formatter and System32 loader of the Windows code.
#include <gtest/gtest.h>

#include <windows.h>

#include "util/win/win_util.hpp"

namespace vorflux::win {
namespace {

TEST(WinUtil, WideningReplacesInvalidBytesAndNarrowingRoundTrips) {
  EXPECT_EQ(widen(""), L"");
  // The literal is split because a hex escape takes in each hex digit that follows: \x9fe would be
  // one escape.
  EXPECT_EQ(widen("Gr\xc3\xbc\xc3\x9f" "e"), L"Gr\u00fc\u00dfe");
  EXPECT_EQ(widen("a\xff" "b"), L"a\ufffd" L"b");
  // This character lies beyond U+FFFF and takes two UTF-16 units, which narrow must join again.
  EXPECT_EQ(narrow(widen("\xf0\x9f\x8e\xae game")), "\xf0\x9f\x8e\xae game");
}

TEST(WinUtil, SystemAndHresultTextsComeFromOneFormatter) {
  const std::string not_found = system_message(ERROR_FILE_NOT_FOUND);
  // "error 2" is the form used when no text is found, so a real text must differ.
  EXPECT_NE(not_found, "error 2");
  ASSERT_FALSE(not_found.empty());
  EXPECT_NE(not_found.back(), '\n');
  EXPECT_NE(not_found.back(), ' ');
  // A Win32 code and its HRESULT form read the same.
  EXPECT_EQ(hresult_message(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), not_found);
  // Texts the system does not have.
  EXPECT_EQ(system_message(0x3A5B), "error 14939");
  EXPECT_EQ(hresult_message(static_cast<HRESULT>(0xA0BAD0D1)), "error 0xa0bad0d1");
}

TEST(WinUtil, SystemModulesLoadFromSystem32Only) {
  EXPECT_NE(load_system_module(L"kernel32.dll"), nullptr);
  // Cleared so that the code read below must come from the failed load.
  SetLastError(0);
  EXPECT_EQ(load_system_module(L"vorflux-no-such-module.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  const SystemProc missing(L"vorflux-no-such-module.dll", "Nothing");
  EXPECT_EQ(missing.address, nullptr);
  EXPECT_EQ(missing.load_error, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  const SystemProc present(L"kernel32.dll", "GetTickCount64");
  EXPECT_NE(present.address, nullptr);
  EXPECT_EQ(present.load_error, 0u);
}

TEST(WinUtil, HandleOutClosesTheHeldHandleFirstAndReleaseGivesItUp) {
  const auto is_open = [](HANDLE h) {
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != 0;
  };
  Handle h(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const HANDLE first = h.get();
  ASSERT_TRUE(is_open(first));
  *h.out() = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The right side of the assignment runs first, so the new event exists before out() closes the
  // old one and cannot have been given its handle value.
  EXPECT_FALSE(is_open(first));
  ASSERT_TRUE(h);

  const HANDLE second = h.get();
  const HANDLE given = h.release();
  EXPECT_EQ(given, second);
  EXPECT_FALSE(h);
  EXPECT_TRUE(is_open(second));
  // After release h no longer closes the handle, so the test must.
  CloseHandle(second);
}

}  // namespace
}  // namespace vorflux::win
