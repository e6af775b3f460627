// The bare floor of the self-test's overhead loops: the Windows calls that
// its steady tick (foreground_app) and its first look (foreground_app plus
// the module scan of uses_3d_api) are made of, made directly and timed the
// way the self-test times them: whole microseconds of 500 in a row, divided
// by 500. Run it while the same window holds the foreground as during the
// self-test. Its own working set at the end is what a bare process that
// made the same calls occupies.
//
//   vorflux_selftest_floor.exe [rounds]
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bare_calls.hpp"

namespace {

using vorflux::bench::bare_foreground;
using vorflux::bench::bare_modules;

template <class Fn>
long long mean_us(Fn fn) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 500; ++i) fn();
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  return us.count() / 500;
}

long long median(std::vector<long long> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc >= 2 ? std::max(1, _wtoi(argv[1])) : 3;
  const DWORD pid = bare_foreground();
  if (pid == 0) {
    std::fprintf(stderr, "no foreground window of another process\n");
    return 1;
  }
  std::vector<long long> first, tick;
  for (int r = 0; r < rounds; ++r) {
    first.push_back(mean_us([] {
      if (DWORD p = bare_foreground()) bare_modules(p);
    }));
    tick.push_back(mean_us([] { bare_foreground(); }));
    std::printf("round %d: first look floor %lld us, steady tick floor %lld us\n", r + 1, first.back(),
                tick.back());
  }
  std::printf("floor first look: %lld us\nfloor steady tick: %lld us\n", median(first), median(tick));
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    std::printf("floor working set: %llu MB\n",
                static_cast<unsigned long long>(counters.WorkingSetSize >> 20));
  }
  return 0;
}
