#include "ui/actions.hpp"

namespace vorflux {

void restore_all_action(AppState&) {}

}  // namespace vorflux
