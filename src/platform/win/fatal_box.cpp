/*
 * Joins the message with the log file's path in the data folder, then blocks in a message box
 * without an owner window.
 */
#include "platform/win/fatal_box.hpp"

#include <windows.h>

#include "platform/log.hpp"
#include "storage/data_dir.hpp"
#include "util/win/win_util.hpp"

namespace vorflux {

void show_fatal_error(std::string_view message) {
  std::wstring text = win::widen(fatal_box_text(message, log_file_path(resolve_data_dir())));
  MessageBoxW(nullptr, text.c_str(), L"Vorflux", MB_ICONERROR | MB_OK);
}

}  // namespace vorflux
