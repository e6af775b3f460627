#pragma once
// Declarations the mingw-w64 headers lack, written from the documented
// signatures, and the function types of everything we look up at run time
// because an older Windows or Wine lacks it. Add to this header; do not
// change what is here (other areas use it too).
#include <windows.h>

#include <evntrace.h>

// ---- Process access rights ----
#ifndef PROCESS_SET_LIMITED_INFORMATION
#define PROCESS_SET_LIMITED_INFORMATION 0x2000
#endif

// ---- Event tracing ----
#ifndef EVENT_FILTER_TYPE_PID
#define EVENT_FILTER_TYPE_PID 0x80000004
#endif
#ifndef EVENT_FILTER_TYPE_EVENT_ID
#define EVENT_FILTER_TYPE_EVENT_ID 0x80000200
#endif

namespace vorflux::win {

// EVENT_FILTER_EVENT_ID: 4 + 2 * Count bytes.
struct EventFilterEventId {
  BOOLEAN FilterIn;
  UCHAR Reserved;
  USHORT Count;
  USHORT Events[1];
};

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
