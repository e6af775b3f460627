#pragma once
// Frame capture over the real-time trace session "Vorflux Present": the DXGI
// and Direct3D 9 runtime providers report the game's present calls, the
// graphics kernel provider the presents it handles; the thread "frames"
// consumes them into the process-wide counters.
#include <cstdint>
#include <memory>

#include "frames/frame_capture.hpp"

namespace vorflux {

// Stops any session of our name, then starts a fresh one counting `pid`.
// Errors: the bare system message when the counter frequency cannot be read,
// "frame counter unavailable ({})" when the session cannot be started, the
// system message when the thread cannot be created.
[[nodiscard]] Result<FrameCapture> start_frame_capture(std::uint32_t pid, bool present_calls,
                                                       bool kernel);

// Stops the session "Vorflux Present" if it exists; the outcome is ignored.
void stop_trace_session();

// The two operations above as an injectable backend.
std::shared_ptr<FrameCaptureBackend> trace_frame_capture();

}  // namespace vorflux
