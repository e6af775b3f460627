#pragma once
namespace vorflux {

// --restore-all on this machine: WinOps, the data folder, the real task and
// trace session, standard output.
int restore_all_command();

}  // namespace vorflux
