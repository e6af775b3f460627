#pragma once
// The page inside the window's frame: header, scrolling body and footer.
#include "app/app_state.hpp"
#include "toolkit/ui.hpp"

namespace vorflux {

void scroll_page(toolkit::Ui& ui, AppState& app, bool show_first_run_card);

}  // namespace vorflux
