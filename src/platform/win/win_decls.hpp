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
