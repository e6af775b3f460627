// Windows entry point of vorflux.exe (GUI subsystem).
#include <windows.h>

#include "main/win/program_main.hpp"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return vorflux::program_main(); }
