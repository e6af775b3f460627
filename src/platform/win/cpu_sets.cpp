/*
 * Reads the machine's processor layout and gets or sets the default CPU sets of a process. The CPU
 * set functions are looked up by name, and a Windows that lacks them yields an empty topology or
 * an error text. The topology joins two queries, cache records first and then the CPU sets matched
 * with them. It is kept for the life of the process and also feeds system_info.
 */
#include "platform/win/cpu_sets.hpp"

#include <fmt/format.h>

#include "platform/cpu_topology.hpp"
#include "platform/win/registry.hpp"
#include "platform/win/win_decls.hpp"
#include "util/win/win_util.hpp"

namespace vorflux::win {
namespace {

// The index is one of the enumerators declared below, whose order must match this table.
const SystemProc& kernel32(int which) {
  static const SystemProc procs[] = {
      {L"kernel32.dll", "GetSystemCpuSetInformation"},
      {L"kernel32.dll", "GetProcessDefaultCpuSets"},
      {L"kernel32.dll", "SetProcessDefaultCpuSets"},
  };
  return procs[which];
}
enum { kGetSystemSets, kGetProcessSets, kSetProcessSets };

// A zero-filled buffer of `size` rounded up to a multiple of 8, plus 128.
std::vector<std::uint64_t> query_buffer(DWORD size) {
  // A size of 20 gives 3 + 16 = 19 words, or 152 bytes. The 64-bit elements keep the records
  // aligned, and the spare room lets the data grow between the size query and the read.
  return std::vector<std::uint64_t>((size + 7) / 8 + 16, 0);
}

std::span<const std::uint8_t> bytes_of(const std::vector<std::uint64_t>& buffer) {
  return {reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size() * 8};
}

L3CacheMap read_cache_map() {
  DWORD size = 0;
  // With no buffer this call fails by design and only reports the size needed.
  GetLogicalProcessorInformationEx(RelationCache, nullptr, &size);
  if (size == 0) return {};
  auto buffer = query_buffer(size);
  DWORD length = static_cast<DWORD>(buffer.size() * 8);
  if (!GetLogicalProcessorInformationEx(
          RelationCache, reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data()),
          &length)) {
    return {};
  }
  // The span covers the whole buffer, so the parser also sees the zeros after the last record.
  return parse_l3_cache_records(bytes_of(buffer));
}

std::vector<CpuSetInfo> read_topology() {
  // An empty cache map does not stop the reading; the CPU sets are still parsed with it.
  L3CacheMap l3 = read_cache_map();
  const SystemProc& proc = kernel32(kGetSystemSets);
  if (!proc.address) return {};
  auto query = proc.as<GetSystemCpuSetInformationFn>();
  ULONG size = 0;
  query(nullptr, 0, &size, nullptr, 0);
  if (size == 0) return {};
  auto buffer = query_buffer(size);
  ULONG length = static_cast<ULONG>(buffer.size() * 8);
  if (!query(buffer.data(), length, &size, nullptr, 0)) return {};
  return parse_cpu_set_records(bytes_of(buffer), l3);
}

// The system message for a function that this Windows lacks.
std::string missing_message() { return system_message(ERROR_CALL_NOT_IMPLEMENTED); }

}  // namespace

std::vector<CpuSetInfo> detect_cpu_topology() {
  // Initialisation runs once even when threads race for it. An empty result after a failed read is
  // kept as well, with no second attempt.
  static const std::vector<CpuSetInfo> topology = read_topology();
  return topology;
}

Result<std::vector<std::uint32_t>> process_cpu_sets(std::uint32_t pid) {
  auto process = open_process(pid, PROCESS_QUERY_LIMITED_INFORMATION);
  if (!process) return fail(process.error());
  const SystemProc& proc = kernel32(kGetProcessSets);
  if (!proc.address) return fail("cannot read the game's CPU cores: " + missing_message());
  std::vector<ULONG> ids(256, 0);
  ULONG count = 0;
  if (!proc.as<GetProcessDefaultCpuSetsFn>()(process->get(), ids.data(), 256, &count)) {
    return fail("cannot read the game's CPU cores: " + last_error_message());
  }
  // Cuts the list to the ids reported, and never past the 256 the buffer holds; a count of 0 gives
  // an empty list.
  ids.resize(std::min<ULONG>(count, 256));
  return std::vector<std::uint32_t>(ids.begin(), ids.end());
}

Status set_process_cpu_sets(std::uint32_t pid, std::span<const std::uint32_t> ids) {
  auto process = open_process(pid, PROCESS_SET_LIMITED_INFORMATION);
  if (!process) return fail(process.error());
  const SystemProc& proc = kernel32(kSetProcessSets);
  if (!proc.address) return fail("cannot choose the game's CPU cores: " + missing_message());
  // ULONG and std::uint32_t are distinct types on Windows, so the ids are copied instead of
  // passing the span's pointer.
  std::vector<ULONG> list(ids.begin(), ids.end());
  BOOL ok = proc.as<SetProcessDefaultCpuSetsFn>()(
      process->get(), list.empty() ? nullptr : list.data(), static_cast<ULONG>(list.size()));
  if (!ok) return fail("cannot choose the game's CPU cores: " + last_error_message());
  return {};
}

SystemInfo system_info() {
  SYSTEM_POWER_STATUS power{};
  // Stays empty when the power query fails, which keeps "unknown" apart from a real flag value of
  // 0.
  std::optional<std::uint8_t> battery;
  if (GetSystemPowerStatus(&power)) battery = power.BatteryFlag;
  std::vector<CpuSetInfo> topology = detect_cpu_topology();
  return make_system_info(
      battery, reg_read("HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber"),
      reg_read("HKLM\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "ProcessorNameString"),
      topology);
}

}  // namespace vorflux::win
