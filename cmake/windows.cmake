# The Windows target (included by the top CMakeLists.txt when WIN32): what the
# Linux build takes from Debian's packages comes from here instead.

# nbcore sources (below nbcapi/) that are not built for Windows yet: the Linux
# implementations of platform services whose Windows twin (name_windows.cc)
# has not been written. An entry leaves this list when its twin lands (an
# entry whose file is gone, renamed to name_linux.cc, counts no more).
set(NB_WINDOWS_PENDING
  common/file_error_report.cc
  platform/audio_decoder.cc
  platform/binary_location.cc
  platform/dbase_index.cc
  platform/dbase_io.cc
  platform/dbase_table.cc
  platform/file_io.cc
  platform/file_system.cc
  platform/registry_hive.cc
  platform/system_facts.cc
)

# nb_windows_filter(VAR): drops the pending sources from the list VAR.
function(nb_windows_filter var)
  set(kept)
  foreach(src ${${var}})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/nbcapi ${src})
    if(NOT rel IN_LIST NB_WINDOWS_PENDING)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# The library's DLL cannot link while the list above is not empty; until then
# it is built only on request (cmake --build build/win64 --target NbCapi).
set(NB_WINDOWS_INCOMPLETE FALSE)
foreach(rel ${NB_WINDOWS_PENDING})
  if(EXISTS ${CMAKE_SOURCE_DIR}/nbcapi/${rel})
    set(NB_WINDOWS_INCOMPLETE TRUE)
  endif()
endforeach()

# Windows' own libraries the platform twins call.
set(NB_PLATFORM_LIBS advapi32 shell32 shlwapi winspool user32 ole32)

# JNI: jni.h from the JDK the Linux build uses, with our own jni_md.h for the
# Windows target ahead of it (the JDK's lies in include/linux and is not used).
if(NOT NB_JDK_HOME)
  if(DEFINED ENV{JAVA_HOME})
    set(NB_JDK_HOME $ENV{JAVA_HOME})
  else()
    find_program(nb_javac javac NO_CMAKE_FIND_ROOT_PATH)
    if(nb_javac)
      get_filename_component(nb_javac ${nb_javac} REALPATH)
      get_filename_component(nb_javac_bin ${nb_javac} DIRECTORY)
      get_filename_component(NB_JDK_HOME ${nb_javac_bin} DIRECTORY)
    endif()
  endif()
endif()
if(NOT EXISTS ${NB_JDK_HOME}/include/jni.h)
  message(FATAL_ERROR "jni.h not found: set JAVA_HOME to a JDK (Debian package default-jdk-headless)")
endif()
set(NB_WINDOWS_JNI_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/cmake/windows_jni ${NB_JDK_HOME}/include)

# GoogleTest and GMock from Debian's sources, built for the target.
if(BUILD_TESTING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # (it defines GTest::gtest and GTest::gmock itself.)
  # Tests run under Wine, in the prefix the harness keeps in the build tree.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/support/wine/run.sh)
endif()

# The audio libraries, cross-built from Debian's sources (scripts/cross-audio.sh).
set(NB_AUDIO_PREFIX ${CMAKE_SOURCE_DIR}/build/audio/${CMAKE_SYSTEM_PROCESSOR})
add_library(PkgConfig::SNDFILE INTERFACE IMPORTED)
add_library(PkgConfig::SOXR INTERFACE IMPORTED)
if(EXISTS ${NB_AUDIO_PREFIX}/lib/libsndfile.a)
  set_target_properties(PkgConfig::SNDFILE PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${NB_AUDIO_PREFIX}/include
    INTERFACE_LINK_LIBRARIES ${NB_AUDIO_PREFIX}/lib/libsndfile.a)
  set_target_properties(PkgConfig::SOXR PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${NB_AUDIO_PREFIX}/include
    INTERFACE_LINK_LIBRARIES ${NB_AUDIO_PREFIX}/lib/libsoxr.a)
endif()
