#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "selftest/selftest.hpp"

namespace vorflux {

// --selftest on this machine.
int run_selftest();

// Removes a folder and what it holds; junctions and symbolic links are
// removed themselves, never followed.
void remove_folder_tree(const std::wstring& path);

// The test window's procedure: everything goes to the default procedure.
LRESULT CALLBACK present_test_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The Windows side of the self-test (also used by the tests under Wine).
std::unique_ptr<SelftestHost> make_win_selftest_host();

// "cmd /c "ping -n 30 127.0.0.1 >NUL"", cmd.exe from the system folder.
[[nodiscard]] Result<std::unique_ptr<StandIn>> start_win_stand_in();

// The present window with its Direct3D 11 WARP swap chain (see SelftestHost).
[[nodiscard]] Status present_win_test_frames();

}  // namespace vorflux
