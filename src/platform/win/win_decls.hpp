#pragma once
// Windows declarations that the mingw-w64 headers lack, written from the
// documented signatures. Include after <windows.h>.
#include <windows.h>

// ---------------------------------------------------------------------------
// Event tracing and thread names (frame-rate capture)
#include <evntrace.h>
#include <evntcons.h>

#ifndef EVENT_FILTER_TYPE_PID
#define EVENT_FILTER_TYPE_PID 0x80000004u
#endif
#ifndef EVENT_FILTER_TYPE_EVENT_ID
#define EVENT_FILTER_TYPE_EVENT_ID 0x80000200u
#endif

#ifndef INVALID_PROCESSTRACE_HANDLE
#define INVALID_PROCESSTRACE_HANDLE (static_cast<TRACEHANDLE>(INVALID_HANDLE_VALUE))
#endif

// Filter data of EVENT_FILTER_TYPE_EVENT_ID: 4 bytes, then Count event ids.
struct VorfluxEventFilterEventId {
  BOOLEAN FilterIn;
  UCHAR Reserved;
  USHORT Count;
  USHORT Events[1];
};
using EVENT_FILTER_EVENT_ID = VorfluxEventFilterEventId;

// kernel32, Windows 10 1607 and later: look it up at run time.
using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE thread, PCWSTR description);
// End of the event tracing block.

// ---------------------------------------------------------------------------
// Platform layer: process rights, CPU sets, power management, ntdll.
#ifndef PROCESS_SET_LIMITED_INFORMATION
#define PROCESS_SET_LIMITED_INFORMATION 0x2000
#endif

namespace vorflux::win {

// EVENT_FILTER_EVENT_ID under our own name: 4 + 2 * Count bytes.
using EventFilterEventId = VorfluxEventFilterEventId;

// The consumer handle type of OpenTrace/ProcessTrace.
using ProcessTraceHandle = TRACEHANDLE;

// ---- CPU sets (kernel32, Windows 10) ----
// SYSTEM_CPU_SET_INFORMATION with Type == CpuSetInformation: 32 bytes.
struct SystemCpuSetInformation {
  DWORD Size;
  DWORD Type;
  DWORD Id;
  WORD Group;
  BYTE LogicalProcessorIndex;
  BYTE CoreIndex;
  BYTE LastLevelCacheIndex;
  BYTE NumaNodeIndex;
  BYTE EfficiencyClass;
  BYTE AllFlags;
  DWORD Reserved;
  DWORD64 AllocationTag;
};
static_assert(sizeof(SystemCpuSetInformation) == 32);

using GetSystemCpuSetInformationFn = BOOL(WINAPI*)(void* information, ULONG buffer_length,
                                                   ULONG* returned_length, HANDLE process,
                                                   ULONG flags);
using GetProcessDefaultCpuSetsFn = BOOL(WINAPI*)(HANDLE process, ULONG* cpu_set_ids,
                                                 ULONG cpu_set_id_count, ULONG* required_id_count);
using SetProcessDefaultCpuSetsFn = BOOL(WINAPI*)(HANDLE process, const ULONG* cpu_set_ids,
                                                 ULONG cpu_set_id_count);

// CACHE_RELATIONSHIP here has no GroupCount/GroupMasks: the WORD at offset 30
// of the cache record is the group count and the masks start at offset 32.
inline constexpr size_t kCacheRelationshipGroupCountOffset = 30;
inline constexpr size_t kCacheRelationshipGroupMasksOffset = 32;

// ---- Power management (powrprof.dll) ----
using PowerGetActiveSchemeFn = DWORD(WINAPI*)(HKEY user_root_power_key, GUID** active_policy_guid);
using PowerSetActiveSchemeFn = DWORD(WINAPI*)(HKEY user_root_power_key, const GUID* scheme_guid);
using PowerReadFriendlyNameFn = DWORD(WINAPI*)(HKEY root_power_key, const GUID* scheme_guid,
                                               const GUID* subgroup_guid,
                                               const GUID* power_setting_guid, UCHAR* buffer,
                                               DWORD* buffer_size);
using PowerReadValueIndexFn = DWORD(WINAPI*)(HKEY root_power_key, const GUID* scheme_guid,
                                             const GUID* subgroup_guid,
                                             const GUID* power_setting_guid, DWORD* value_index);
using PowerWriteValueIndexFn = DWORD(WINAPI*)(HKEY root_power_key, const GUID* scheme_guid,
                                              const GUID* subgroup_guid,
                                              const GUID* power_setting_guid, DWORD value_index);
using PowerGetEffectiveOverlaySchemeFn = DWORD(WINAPI*)(GUID* effective_overlay_guid);
using PowerSetActiveOverlaySchemeFn = DWORD(WINAPI*)(GUID* overlay_scheme_guid);

// ---- ntdll ----
using NtSetSystemInformationFn = LONG(NTAPI*)(int system_information_class, void* information,
                                              ULONG length);
inline constexpr int kSystemMemoryListInformation = 80;
inline constexpr ULONG kMemoryPurgeStandbyList = 4;

}  // namespace vorflux::win

// ---- Frame capture: event-tracing consumer and thread names ----
#ifndef INVALID_PROCESSTRACE_HANDLE
#define INVALID_PROCESSTRACE_HANDLE (~static_cast<TRACEHANDLE>(0))
#endif

namespace vorflux::win {

// kernel32, Windows 10 1607 and later: looked up at run time.
using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE thread, PCWSTR description);

}  // namespace vorflux::win
// ---- End of the frame capture block ----
