/*
 * Runs the real-time trace session that delivers present events. Starting a capture stops any
 * session of the same name, resets the counters, starts the session, enables the wanted providers
 * and creates a thread that blocks in ProcessTrace while the callback counts. TraceSession is the
 * capture's side of this: it stops the session, closes the consumer's handle and waits for the
 * thread. The two sides share a ConsumerLink, whose mutex settles whether opening or closing comes
 * first.
 */
#include "frames/win/present_trace.hpp"

#include <windows.h>
#include <evntcons.h>
#include <evntrace.h>

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "frames/win/present_events.hpp"
#include "platform/win/guid_win.hpp"
#include "platform/win/win_decls.hpp"
#include "util/win/win_util.hpp"

namespace vorflux {
namespace {

// Starting, stopping and consuming all find the session by this name, so they must use the same
// one.
constexpr wchar_t kSessionName[] = L"Vorflux Present";

// EVENT_TRACE_PROPERTIES followed by room for the session name: 1,144 bytes.
struct TraceProperties {
  EVENT_TRACE_PROPERTIES props;
  wchar_t name[512];
};
static_assert(sizeof(EVENT_TRACE_PROPERTIES) == 120);
static_assert(sizeof(TraceProperties) == 1144);

// Built anew for each call, because StartTraceW and ControlTraceW write their results into the
// block. The name field stays empty here: the system fills it in at LoggerNameOffset.
TraceProperties session_properties() {
  TraceProperties p;
  std::memset(&p, 0, sizeof p);
  p.props.Wnode.BufferSize = sizeof(TraceProperties);
  p.props.Wnode.ClientContext = 1;  // time stamps from the performance counter
  p.props.Wnode.Flags = WNODE_FLAG_TRACED_GUID;
  p.props.LogFileMode = EVENT_TRACE_REAL_TIME_MODE;
  p.props.LoggerNameOffset = offsetof(TraceProperties, name);
  return p;
}

ULONG enable_provider(TRACEHANDLE session, const Guid& provider, UCHAR level,
                      ULONGLONG any_keyword, EVENT_FILTER_DESCRIPTOR* filter) {
  const GUID guid = win::to_win_guid(provider);
  ENABLE_TRACE_PARAMETERS params{};
  params.Version = ENABLE_TRACE_PARAMETERS_VERSION_2;
  params.EnableFilterDesc = filter;
  params.FilterDescCount = 1;
  // Without a filter the whole parameter block is left out, since it announces one descriptor.
  return EnableTraceEx2(session, &guid, EVENT_CONTROL_CODE_ENABLE_PROVIDER, level, any_keyword, 0,
                        0, filter ? &params : nullptr);
}

// With the filter first; a provider that refuses it is enabled unfiltered
// (whether that works is not looked at: its events simply never arrive).
void enable_with_fallback(TRACEHANDLE session, const Guid& provider, UCHAR level,
                          ULONGLONG any_keyword, EVENT_FILTER_DESCRIPTOR& filter) {
  if (enable_provider(session, provider, level, any_keyword, &filter) != ERROR_SUCCESS)
    enable_provider(session, provider, level, any_keyword, nullptr);
}

void enable_present_calls(TRACEHANDLE session, std::uint32_t pid) {
  // The filter holds only the address of this local, which therefore has to live until both
  // providers are enabled. on_event() compares the process id again, as the fallback lets other
  // processes' events through.
  ULONG target = pid;
  EVENT_FILTER_DESCRIPTOR filter{};
  filter.Ptr = reinterpret_cast<ULONGLONG>(&target);
  filter.Size = sizeof target;
  filter.Type = EVENT_FILTER_TYPE_PID;
  enable_with_fallback(session, kDxgiProvider, 5, 0, filter);
  enable_with_fallback(session, kD3d9Provider, 5, 0, filter);
}

void enable_kernel_presents(TRACEHANDLE session) {
  // EVENT_FILTER_EVENT_ID with three ids: FilterIn, Reserved, Count, Events.
  constexpr std::size_t kIdsOffset = offsetof(win::EventFilterEventId, Events);
  static_assert(kIdsOffset == 4);
  // Built as bytes because the list has a variable length: 4 bytes of header plus three ids of 2
  // bytes make 10. The alignment is that of the structure the system reads from it.
  alignas(win::EventFilterEventId) std::array<unsigned char, kIdsOffset + 2 * kKernelPresentIds.size()>
      data{};
  // Nonzero means that the listed ids are let through, not held back.
  data[offsetof(win::EventFilterEventId, FilterIn)] = 1;
  const USHORT count = kKernelPresentIds.size();
  std::memcpy(data.data() + offsetof(win::EventFilterEventId, Count), &count, sizeof count);
  std::memcpy(data.data() + kIdsOffset, kKernelPresentIds.data(), 2 * kKernelPresentIds.size());
  static_assert(sizeof(data) == 10);

  EVENT_FILTER_DESCRIPTOR filter{};
  filter.Ptr = reinterpret_cast<ULONGLONG>(data.data());
  filter.Size = sizeof data;
  filter.Type = EVENT_FILTER_TYPE_EVENT_ID;
  enable_with_fallback(session, kDxgKrnlProvider, 4, 0x8000001, filter);
}

// What the consumer thread and the capture share: the consumer's trace
// handle, so that stopping can close it. Held by both, so a thread that was
// let go keeps it alive.
struct ConsumerLink {
  std::mutex mutex;
  // Set even when there is no handle yet, so a thread that has not opened its trace by then gives
  // up instead of opening one nobody would close.
  bool closing = false;
  TRACEHANDLE handle = INVALID_PROCESSTRACE_HANDLE;
};

void close_consumer_handle(ConsumerLink& link) {
  std::lock_guard lock(link.mutex);
  link.closing = true;
  // Both the capture and the thread come through here. Resetting the handle under the lock makes
  // sure that only the first of them closes it.
  if (link.handle != INVALID_PROCESSTRACE_HANDLE) {
    CloseTrace(link.handle);
    link.handle = INVALID_PROCESSTRACE_HANDLE;
  }
}

void name_this_thread() {
  // Looked up at run time because older Windows versions lack it; the thread then simply stays
  // unnamed.
  static const auto set_description =
      win::SystemProc(L"kernel32.dll", "SetThreadDescription").as<win::SetThreadDescriptionFn>();
  if (set_description) set_description(GetCurrentThread(), L"frames");
}

// Body of the thread "frames": consumes the session until it stops or the
// capture closes the handle.
void consume_present_events(ConsumerLink& link) {
  // LoggerName wants a writable string, so the constant is copied into a buffer that lives as long
  // as this function.
  std::array<wchar_t, std::size(kSessionName)> name{};
  std::memcpy(name.data(), kSessionName, sizeof kSessionName);
  EVENT_TRACE_LOGFILEW logfile = present_consumer_logfile(name.data());

  TRACEHANDLE handle;
  {
    // Held across the opening: a closing capture either comes first and is seen in `closing`, or
    // comes later and finds the handle stored.
    std::lock_guard lock(link.mutex);
    if (link.closing) return;
    handle = OpenTraceW(&logfile);
    if (handle == INVALID_PROCESSTRACE_HANDLE) return;
    link.handle = handle;
  }
  // Blocks until the session stops or the handle is closed, calling on_present_event() on this
  // thread. It works on the local copy without the lock, or close_consumer_handle() could not get
  // in to end it.
  ProcessTrace(&handle, 1, nullptr, nullptr);
  close_consumer_handle(link);
}

DWORD WINAPI frames_thread_main(void* arg) {
  // Takes over the heap copy made by start_frame_capture() and frees it on return, which gives up
  // the thread's share of the link.
  std::unique_ptr<std::shared_ptr<ConsumerLink>> link(static_cast<std::shared_ptr<ConsumerLink>*>(arg));
  name_this_thread();
  consume_present_events(**link);
  return 0;
}

class TraceSession final : public CaptureSession {
 public:
  TraceSession(win::Handle thread, std::shared_ptr<ConsumerLink> link)
      : thread_(std::move(thread)), link_(std::move(link)) {}

  std::int64_t counter_now() const override {
    // The same clock that stamps the events, so snapshot() can compare the two directly.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
  }
  void stop_trace() override { stop_trace_session(); }
  void close_consumer() override { close_consumer_handle(*link_); }
  bool join(std::chrono::milliseconds limit) override {
    // The handle is given up after the first wait, so a further call returns true without waiting,
    // even if that wait timed out.
    if (!thread_) return true;
    const bool ended =
        WaitForSingleObject(thread_.get(), static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
    thread_.reset();  // a thread still running goes on without us
    return ended;
  }

 private:
  win::Handle thread_;
  std::shared_ptr<ConsumerLink> link_;
};

class TraceFrameCapture final : public FrameCaptureBackend {
 public:
  Result<FrameCapture> start_frame_capture(std::uint32_t pid, bool present_calls,
                                           bool kernel) override {
    // The qualification matters: the bare name would find this member function and call itself
    // without end.
    return vorflux::start_frame_capture(pid, present_calls, kernel);
  }
  void stop_trace_session() override { vorflux::stop_trace_session(); }
};

}  // namespace

void stop_trace_session() {
  TraceProperties p = session_properties();
  // With a zero handle the session is found by name. The result is ignored, because having no such
  // session is the usual case.
  ControlTraceW(0, kSessionName, &p.props, EVENT_TRACE_CONTROL_STOP);
}

Result<FrameCapture> start_frame_capture(std::uint32_t pid, bool present_calls, bool kernel) {
  // A session outlives the process that started it, and StartTraceW refuses a name already in use.
  stop_trace_session();

  LARGE_INTEGER frequency;
  if (!QueryPerformanceFrequency(&frequency)) return fail(win::system_message(GetLastError()));

  const std::shared_ptr<FrameCounters>& counters = present_counters();
  // Comes before the session starts, so accumulators are ready for its first event. It also makes
  // an older capture's generation stale, which keeps that capture from stopping the new session
  // when it ends.
  const std::uint64_t generation = counters->begin(pid, static_cast<double>(frequency.QuadPart));

  TraceProperties p = session_properties();
  TRACEHANDLE session = 0;
  const ULONG status = StartTraceW(&session, kSessionName, &p.props);
  if (status != ERROR_SUCCESS) return fail(fmt::format("frame counter unavailable ({})", status));

  if (present_calls) enable_present_calls(session, pid);
  if (kernel) enable_kernel_presents(session);

  auto link = std::make_shared<ConsumerLink>();
  // The thread gets a reference of its own through a heap copy, since CreateThread passes only a
  // plain pointer. Once the thread exists, the copy belongs to it.
  auto* thread_link = new std::shared_ptr<ConsumerLink>(link);
  win::Handle thread(CreateThread(nullptr, 0, frames_thread_main, thread_link, 0, nullptr));
  if (!thread) {
    // Read before the delete, which might overwrite the thread's last error.
    const DWORD error = GetLastError();
    delete thread_link;
    return fail(win::system_message(error));
  }
  return FrameCapture(counters, generation, std::make_unique<TraceSession>(std::move(thread), std::move(link)));
}

std::shared_ptr<FrameCaptureBackend> trace_frame_capture() {
  return std::make_shared<TraceFrameCapture>();
}

}  // namespace vorflux
