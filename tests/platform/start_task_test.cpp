/*
 * Checks the text side of the logon task without running the tool: where schtasks.exe is found,
 * which arguments create or delete the task, how they are joined into one command line, and how
 * exit code and output become a result. The steps feed each other, as the arguments built first
 * must survive the quoting that follows.
 */
#include <gtest/gtest.h>

#include "platform/start_task.hpp"

namespace vorflux {
namespace {

using Args = std::vector<std::string>;

TEST(StartTask, ToolComesFromTheSystemFolder) {
  EXPECT_EQ(schtasks_path("C:\\Windows\\system32"), "C:\\Windows\\system32\\schtasks.exe");
  // A folder that already ends in a backslash must not get a second one.
  EXPECT_EQ(schtasks_path("D:\\Win\\System32\\"), "D:\\Win\\System32\\schtasks.exe");
}

TEST(StartTask, Arguments) {
  // The /TR value carries its own quotes around the path because of the space in it, with --tray
  // outside them. Quoting for the command line comes later and escapes these inner quotes.
  EXPECT_EQ(schtasks_arguments(true, "C:\\Program Files\\Vorflux\\vorflux.exe"),
            (Args{"/Create", "/F", "/TN", "Vorflux", "/SC", "ONLOGON", "/RL", "HIGHEST", "/TR",
                  "\"C:\\Program Files\\Vorflux\\vorflux.exe\" --tray"}));
  EXPECT_EQ(schtasks_arguments(false, "C:\\x.exe"), (Args{"/Delete", "/F", "/TN", "Vorflux"}));
}

// A run of backslashes is literal unless a quote follows it, so only such runs are doubled. For
// a\"b the backslash becomes two and the quote gets one of its own, which makes three backslashes
// before the quote. An empty argument needs a pair of quotes or it would vanish.
TEST(StartTask, QuotingSurvivesTheRunTimeSplitter) {
  struct Case {
    std::string arg, quoted;
  } cases[] = {
      {"/Create", "/Create"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"\"C:\\Program Files\\V\\vorflux.exe\" --tray",
       "\"\\\"C:\\Program Files\\V\\vorflux.exe\\\" --tray\""},
      {"C:\\dir\\", "C:\\dir\\"},                  // no quoting needed: backslashes stay
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},     // trailing backslash doubled before the quote
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"tab\there", "\"tab\there\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_argument(c.arg), c.quoted) << c.arg;
  EXPECT_EQ(build_command_line("C:\\Windows\\system32\\schtasks.exe", {"/Delete", "/TN", "a b"}),
            "C:\\Windows\\system32\\schtasks.exe /Delete /TN \"a b\"");
}

TEST(StartTask, Outcome) {
  EXPECT_TRUE(schtasks_outcome(true, 0, "whatever"));
  // The first argument tells creation from deletion: exit code 1 counts as success when deleting,
  // but is an error when creating.
  EXPECT_TRUE(schtasks_outcome(false, 1, "ERROR: The system cannot find the file specified."));
  EXPECT_EQ(schtasks_outcome(true, 1, "\r\nERROR: Access is denied.\r\n").error(),
            "ERROR: Access is denied.");
  EXPECT_EQ(schtasks_outcome(true, 1, "").error(), "schtasks failed (exit 1)");
  // Output of nothing but white space counts as empty, so the exit code is reported instead,
  // printed as an unsigned number.
  EXPECT_EQ(schtasks_outcome(true, 4294967295u, " \r\n").error(),
            "schtasks failed (exit 4294967295)");
  // A byte that is not valid UTF-8 is replaced by U+FFFD, so the message stays valid text.
  EXPECT_EQ(schtasks_outcome(true, 1, "bad \xff byte").error(), "bad \xef\xbf\xbd byte");
}

}  // namespace
}  // namespace vorflux
