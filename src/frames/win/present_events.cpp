/*
 * Bridges Windows trace records to the portable counters. The log file description names
 * on_present_event() as callback; it turns each record into a TraceEvent and passes it to the
 * process-wide FrameCounters. The "Model" property is decoded only when the counters ask for it,
 * through a function looked up in tdh.dll.
 */
#include "frames/win/present_events.hpp"

#include <tdh.h>

#include <fmt/format.h>

#include "platform/win/guid_win.hpp"
#include "util/win/win_util.hpp"

namespace vorflux {

namespace {

using TdhGetPropertyFn = ULONG(WINAPI*)(PEVENT_RECORD, ULONG, PTDH_CONTEXT, ULONG,
                                        PPROPERTY_DATA_DESCRIPTOR, ULONG, PBYTE);

}  // namespace

Result<void*> tdh_function(const char* name) {
  // tdh.dll from System32 only, never one found next to the program.
  const win::SystemProc proc(L"tdh.dll", name);
  if (proc.load_error != 0) return fail("tdh.dll: " + win::system_message(proc.load_error));
  if (!proc.address) return fail(fmt::format("tdh.dll has no {}", name));
  return reinterpret_cast<void*>(proc.address);
}

TraceEvent trace_event_from_record(const EVENT_RECORD& record) {
  const EVENT_HEADER& header = record.EventHeader;
  TraceEvent event;
  event.provider = win::from_win_guid(header.ProviderId);
  event.id = header.EventDescriptor.Id;
  event.pid = header.ProcessId;
  event.tid = header.ThreadId;
  event.stamp = header.TimeStamp.QuadPart;  // raw counter ticks
  event.read_model = read_model_property;
  // Only borrowed: the record belongs to the system and lasts no longer than the callback, so the
  // TraceEvent must not be stored.
  event.record = &record;
  return event;
}

std::optional<std::uint32_t> read_model_property(const void* record) {
  static const wchar_t kModel[] = L"Model";
  PROPERTY_DATA_DESCRIPTOR descriptor{};
  // TDH takes the name as an address in an integer, so the string must stay alive during the call.
  descriptor.PropertyName = reinterpret_cast<ULONGLONG>(kModel);
  descriptor.ArrayIndex = 0xFFFFFFFF;  // not an array element
  std::uint32_t value = 0;
  // TDH takes a non-const record but only reads it.
  auto* event = const_cast<EVENT_RECORD*>(static_cast<const EVENT_RECORD*>(record));
  // Looked up once, and a failure is remembered as well. Without the function no model is known,
  // and on_event() goes on to treat event 171 like the other kernel presents.
  static const Result<void*> get_property = tdh_function("TdhGetProperty");
  if (!get_property) return std::nullopt;
  const auto fn = reinterpret_cast<TdhGetPropertyFn>(*get_property);
  const ULONG status = fn(event, 0, nullptr, 1, &descriptor, sizeof value, reinterpret_cast<PBYTE>(&value));
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value;
}

const std::shared_ptr<FrameCounters>& present_counters() {
  static const auto* counters =
      new std::shared_ptr<FrameCounters>(std::make_shared<FrameCounters>());
  return *counters;
}

EVENT_TRACE_LOGFILEW present_consumer_logfile(wchar_t* session_name) {
  EVENT_TRACE_LOGFILEW logfile{};
  // Only the pointer is stored, so the caller's buffer must outlive the opening of the trace.
  logfile.LoggerName = session_name;
  logfile.ProcessTraceMode = PROCESS_TRACE_MODE_REAL_TIME | PROCESS_TRACE_MODE_EVENT_RECORD |
                             PROCESS_TRACE_MODE_RAW_TIMESTAMP;
  logfile.EventRecordCallback = on_present_event;
  return logfile;
}

void WINAPI on_present_event(PEVENT_RECORD record) {
  // Runs on the thread inside ProcessTrace. The plain reference stays valid because
  // present_counters() never frees its object.
  static FrameCounters& counters = *present_counters();
  counters.on_event(trace_event_from_record(*record));
}

}  // namespace vorflux
