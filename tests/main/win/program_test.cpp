/*
 * Starts real processes and judges them from outside by exit code, printed text and vorflux.log in
 * a temporary data folder. Some tests run vorflux.exe; the crash tests start the test executable
 * again with --vorflux-child=<name>, which runs one of the child modes defined here. Those modes
 * install the real crash reporter first and then fail, so the crash ends the child and not the
 * test run.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "main/win/crash_win.hpp"
#include "platform/crash.hpp"
#include "support/child.hpp"
#include "support/temp_dir.hpp"
#include "support/win/run.hpp"

namespace vorflux::testing {
namespace {

namespace fs = std::filesystem;

class ProgramExe : public ::testing::Test {
 protected:
  // Sends the child's log into the temporary folder, where the test reads it back.
  std::map<std::wstring, std::wstring> env() const { return {{L"VORFLUX_DATA_DIR", dir_.path().wstring()}}; }
  TempDir dir_{"program"};
};

TEST_F(ProgramExe, UnknownArgumentPrintsUsageAndEndsWithTwo) {
  RunResult r = run_program(L"vorflux.exe", {L"--TRAY"}, env());
  EXPECT_EQ(r.exit_code, 2u);
  EXPECT_TRUE(r.out.starts_with("Vorflux - game performance optimizer\n\n  vorflux ")) << r.out;
  EXPECT_TRUE(r.out.ends_with("  vorflux --version\n")) << r.out;
}

TEST_F(ProgramExe, EveryModeLogsTheStartLineWithItsArguments) {
  // The second argument holds a blank and quotes, so it has to survive quoting, splitting and the
  // escaping for the log: a "b" comes out with a backslash before each quote.
  RunResult r = run_program(L"vorflux.exe", {L"--version", L"a \"b\""}, env());
  EXPECT_EQ(r.exit_code, 0u);
  std::string log = file_text(dir_ / "vorflux.log");
  EXPECT_NE(log.find("] Vorflux 0.1.147 started [\"--version\", \"a \\\"b\\\"\"]\n"), std::string::npos) << log;
}

// Child modes: crash in the ways a program can, with the real reporter.
VORFLUX_CHILD_MODE(crash_throw_in_thread) {
  install_windows_crash_reporter(false);
  // An exception that leaves a thread's function calls std::terminate, so join() does not return
  // and the 0 below is never the exit code.
  std::thread([] { throw std::runtime_error("thrown on a worker"); }).join();
  return 0;
}

VORFLUX_CHILD_MODE(crash_throw_on_main) {
  install_windows_crash_reporter(false);
  throw std::runtime_error("thrown on the main thread");
}

VORFLUX_CHILD_MODE(crash_access_violation) {
  install_windows_crash_reporter(false);
  // volatile makes the compiler keep the write through the null pointer, which is what raises the
  // access violation.
  volatile int* p = nullptr;
  *p = 1;
  return 0;
}

VORFLUX_CHILD_MODE(crash_fatal) {
  install_windows_crash_reporter(false);
  // No return follows, so this mode relies on fatal() ending the process. Its report names the
  // place of this call, hence the expected "program_test.cpp:".
  fatal("start watcher");
}

TEST_F(ProgramExe, CrashesOnAnyThreadReachTheReporter) {
  // report is a fragment to be found anywhere in the output; the access violation's begins at the
  // colon, leaving open which place is named before it.
  struct Case {
    const wchar_t* mode;
    const char* report;
  } cases[] = {
      {L"--vorflux-child=crash_throw_in_thread", "crashed: uncaught exception:\nthrown on a worker\n"},
      {L"--vorflux-child=crash_throw_on_main", "crashed: uncaught exception:\nthrown on the main thread\n"},
      {L"--vorflux-child=crash_access_violation", ":\naccess violation (0xc0000005)\n"},
      {L"--vorflux-child=crash_fatal", "program_test.cpp:"},
  };
  for (const auto& c : cases) {
    // Clearing the folder keeps the log of an earlier case from satisfying the check for this one;
    // the child has to create the folder again.
    fs::remove_all(dir_.path());
    RunResult r = run_program(test_exe_dir() + L"vorflux_tests.exe", {c.mode}, env());
    EXPECT_NE(r.exit_code, 0u) << r.out;
    EXPECT_NE(r.out.find(c.report), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.starts_with("crashed: ")) << r.out;
    std::string log = file_text(dir_ / "vorflux.log");
    EXPECT_NE(log.find("] crashed: "), std::string::npos) << log;
  }
}

// A C++ throw first reaches the top-level filter as a continuable GCC
// exception; the filter must let it go on to std::terminate, which reports
// the exception's own text (the C run time's filter did that before ours).
VORFLUX_CHILD_MODE(filter_passes_cxx_throw_on) {
  install_windows_crash_reporter(false);
  // Windows has no plain getter for the filter, but setting one returns the previous one. So it is
  // taken out to learn its address and put back on the next line.
  LPTOP_LEVEL_EXCEPTION_FILTER ours = SetUnhandledExceptionFilter(nullptr);
  SetUnhandledExceptionFilter(ours);
  // Zeroed flags mark the exception as continuable, which is the form the filter has to let pass.
  EXCEPTION_RECORD rec{};
  rec.ExceptionCode = 0x20474343;
  EXCEPTION_POINTERS info{&rec, nullptr};
  // The answer travels to the parent as the exit code, with 0 meaning that the filter let
  // execution go on.
  return ours(&info) == EXCEPTION_CONTINUE_EXECUTION ? 0 : 1;
}

TEST_F(ProgramExe, CxxThrowPassesTheFilterOnToTerminate) {
  RunResult r = run_program(test_exe_dir() + L"vorflux_tests.exe", {L"--vorflux-child=filter_passes_cxx_throw_on"},
                            env());
  EXPECT_EQ(r.exit_code, 0u) << r.out;
  // Empty output shows that the filter itself reported nothing; otherwise a C++ throw would be
  // reported before std::terminate can give its text.
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace vorflux::testing
