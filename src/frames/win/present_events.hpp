#pragma once
// The trace events' side of the frame capture: turning the system's event
// record into the counters' TraceEvent.
#include <windows.h>
#include <evntcons.h>
#include <evntrace.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "frames/frame_counters.hpp"
#include "util/result.hpp"

namespace vorflux {

// The event's fields as the counters read them; "Model" is read on demand.
TraceEvent trace_event_from_record(const EVENT_RECORD& record);

// A function of tdh.dll, looked up at run time (older systems and Wine lack
// some); the error names the missing library or function.
[[nodiscard]] Result<void*> tdh_function(const char* name);

// The 4-byte property "Model" of an event (`record` is its EVENT_RECORD);
// nothing when it cannot be read, also when tdh.dll has no TdhGetProperty.
std::optional<std::uint32_t> read_model_property(const void* record);

// The event-record callback of the consumer: counts into the process-wide
// counters.
void WINAPI on_present_event(PEVENT_RECORD record);

// The consumer's view of the session named `session_name`: real time, event
// records to on_present_event, and raw time stamps (counter ticks, which the
// counter frequency turns into milliseconds on every machine).
EVENT_TRACE_LOGFILEW present_consumer_logfile(wchar_t* session_name);

// The counters of the one capture in this process. Never freed, so a
// consumer thread that was let go can never reach a destroyed object.
const std::shared_ptr<FrameCounters>& present_counters();

}  // namespace vorflux
