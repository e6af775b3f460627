#include "main/win/crash_win.hpp"

#include <windows.h>

#include <exception>
#include <fmt/format.h>

#include "main/win/single_instance.hpp"
#include "platform/crash.hpp"
#include "platform/log.hpp"
#include "platform/win/console.hpp"
#include "platform/win/fatal_box.hpp"

namespace vorflux {
namespace {

constexpr unsigned kFastFailFatalAppExit = 7;

// __fastfail(FAST_FAIL_FATAL_APP_EXIT): "int 0x29" with the code in ECX ends
// the process at once, without handlers or clean-up.
[[noreturn]] void fail_fast() {
  __asm__ volatile("int $0x29" : : "c"(kFastFailFatalAppExit) : "memory");
  TerminateProcess(GetCurrentProcess(), 3);  // not reached
  for (;;) Sleep(INFINITE);
}

const char* exception_name(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_IN_PAGE_ERROR: return "in-page error";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "array bounds exceeded";
    default: return "unhandled exception";
  }
}

// A C++ throw raises this code. libgcc relies on the top-level filter
// (the C run time's, until ours replaced it) to let a continuable one go on:
// the throw then ends in std::terminate with the exception's own text.
constexpr DWORD kGccExceptionMask = 0x20ffffff;
constexpr DWORD kGccExceptionMagic = 0x20474343;

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* rec = info ? info->ExceptionRecord : nullptr;
  DWORD code = rec ? rec->ExceptionCode : 0;
  void* address = rec ? rec->ExceptionAddress : nullptr;
  if (rec && (code & kGccExceptionMask) == kGccExceptionMagic &&
      (rec->ExceptionFlags & EXCEPTION_NONCONTINUABLE) == 0) {
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  report_panic(Failure{fmt::format("address {}", address),
                       fmt::format("{} (0x{:08x})", exception_name(code), code)});
}

[[noreturn]] void on_terminate() {
  std::string message = "terminate called without an active exception";
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
      message = "an exception that is not a std::exception";
    }
    report_panic(Failure{"uncaught exception", message});
  }
  report_panic(Failure{"std::terminate", message});
}

}  // namespace

void install_windows_crash_reporter(bool has_window) {
  CrashHooks hooks;
  hooks.log = [](std::string_view text) { log_line(text); };
  hooks.write_stderr = [](std::string_view text) { write_stderr(text); };
  hooks.show_box = [](std::string_view text) {
    // The box may stay up for long: a new start waits for this process to
    // end instead of handing over to it.
    give_up_single_instance_claim();
    show_fatal_error(text);
  };
  hooks.terminate = [] { fail_fast(); };
  hooks.wait_forever = [] {
    for (;;) Sleep(INFINITE);
  };
  install_crash_reporter(has_window, std::move(hooks));
  std::set_terminate(on_terminate);
  SetUnhandledExceptionFilter(on_unhandled_exception);
  // No system error boxes of their own: the reporter shows ours.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

}  // namespace vorflux
