#pragma once
// The access list the program gives its own data folder under ProgramData:
// SYSTEM and Administrators full control, Users read and list. Protected, so
// nothing is inherited from ProgramData (whose default lets every user create
// files inside new folders), and so no other user can plant undo records.
namespace vorflux::files {

inline constexpr const wchar_t* kDataFolderSddl =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

}  // namespace vorflux::files
