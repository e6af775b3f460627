// The link opener refuses anything but an https:// link before it reaches
// the shell (a live https link would start a browser, so it is not opened
// here).
#include "ui/win/open_link.hpp"

#include <gtest/gtest.h>

namespace vorflux {
namespace {

TEST(OpenLinkUnelevated, RefusesAnythingButHttps) {
  for (const char* url : {"http://example.com", "file:///C:/Windows/System32/cmd.exe", "C:\\Windows\\notepad.exe",
                          "HTTPS://example.com", "https:", ""}) {
    Status s = open_link_unelevated(url);
    ASSERT_FALSE(s) << url;
    EXPECT_EQ(s.error(), "not an https link") << url;
  }
}

}  // namespace
}  // namespace vorflux
