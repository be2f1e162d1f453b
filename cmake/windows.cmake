# The Windows target (included by the top CMakeLists.txt when WIN32): what the
# Linux build takes from Debian's packages comes from here instead.

# nbcore sources (below nbcapi/) that are not built for Windows yet, each
# with the Windows twin that makes it buildable: the Linux implementation of
# a platform service (renamed name_linux.cc when its twin name_windows.cc
# lands), or a file that needs such a twin's header. An entry counts only
# while its twin is missing, so the list empties itself as the twins land.
set(NB_WINDOWS_PENDING
  capi/capi_library.cc=platform/capi_calls_windows.cc
  common/file_error_report.cc=platform/message_box_windows.cc
  platform/binary_location.cc=platform/binary_location_windows.cc
  platform/dbase_index.cc=platform/dbase_io_windows.cc
  platform/dbase_io.cc=platform/dbase_io_windows.cc
  platform/dbase_table.cc=platform/dbase_io_windows.cc
  platform/dynamic_library.cc=platform/dynamic_library_windows.cc
  platform/file_io.cc=platform/file_io_windows.cc
  platform/file_system.cc=platform/file_system_windows.cc
  platform/poll_wait.cc=platform/poll_wait_windows.cc
  platform/registry_hive.cc=platform/registry_hive_windows.cc
  platform/serial_device.cc=platform/serial_device_windows.cc
  platform/signals.cc=platform/signals_windows.cc
  platform/stop_signal.cc=platform/stop_signal_windows.cc
  platform/system_facts.cc=platform/system_facts_windows.cc
)
set(nb_windows_left_out)
foreach(entry ${NB_WINDOWS_PENDING})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 source)
  list(GET pair 1 twin)
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/nbcapi/${twin})
    list(APPEND nb_windows_left_out ${source})
  endif()
endforeach()

# nb_windows_filter(VAR): drops the sources still left out from the list VAR.
function(nb_windows_filter var)
  set(kept)
  foreach(src ${${var}})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/nbcapi ${src})
    if(NOT rel IN_LIST nb_windows_left_out)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# The library's DLL cannot link while a source is left out; until then it is
# built only on request (cmake --build build/win64 --target NbCapi).
if(nb_windows_left_out)
  set(NB_WINDOWS_INCOMPLETE TRUE)
  string(REPLACE ";" ", " shown "${nb_windows_left_out}")
  message(STATUS "Windows twins missing; left out of nbcore: ${shown}")
else()
  set(NB_WINDOWS_INCOMPLETE FALSE)
endif()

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
if(NOT EXISTS ${NB_AUDIO_PREFIX}/lib/libsndfile.a OR NOT EXISTS ${NB_AUDIO_PREFIX}/lib/libsoxr.a)
  message(FATAL_ERROR "libsndfile and libsoxr for ${CMAKE_SYSTEM_PROCESSOR} missing: "
                      "scripts/cross-audio.sh ${CMAKE_SYSTEM_PROCESSOR} builds them")
endif()
add_library(PkgConfig::SNDFILE INTERFACE IMPORTED)
add_library(PkgConfig::SOXR INTERFACE IMPORTED)
set_target_properties(PkgConfig::SNDFILE PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${NB_AUDIO_PREFIX}/include
  INTERFACE_LINK_LIBRARIES ${NB_AUDIO_PREFIX}/lib/libsndfile.a)
set_target_properties(PkgConfig::SOXR PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${NB_AUDIO_PREFIX}/include
  INTERFACE_LINK_LIBRARIES ${NB_AUDIO_PREFIX}/lib/libsoxr.a)
