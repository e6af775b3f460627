#include "ui/scroll_page.hpp"

namespace vorflux {

void scroll_page(toolkit::Ui& ui, AppState&, bool) { ui.set_min_size(ui.available_size()); }

}  // namespace vorflux
