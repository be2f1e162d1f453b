# What both Windows toolchains share; NB_MINGW_TRIPLET names the target.
set(CMAKE_C_COMPILER ${NB_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NB_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NB_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${NB_MINGW_TRIPLET}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${NB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Everything static: the DLL and the programs import only Windows' own DLLs
# (no libgcc_s, libstdc++ or libwinpthread beside them).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# SSE2 arithmetic on 32-bit too (x87's extended precision would round
# differently): the audio path gives the same bytes on every target.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
  set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
endif()
