# Cross build for 64-bit Windows with Debian's mingw-w64 compiler, POSIX
# thread model (the win32 model of gcc 12 has no std::thread or std::mutex).
# Programs link fully statically, so that they import Windows system DLLs
# only: no libstdc++, libgcc or libwinpthread DLL has to travel with them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORVESSA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MORVESSA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVESSA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MORVESSA_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${MORVESSA_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${MORVESSA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine (see script/wine-session, which prepares the
# prefix and the wineserver the wrapper expects).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
