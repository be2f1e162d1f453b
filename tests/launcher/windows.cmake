# konfigstart.exe under Wine (konfigstart_windows_test.sh): what it starts,
# where, and its message boxes, with a stand-in javaw.exe and a library of
# the build's bitness.
if(TARGET konfigstart)
  add_executable(fake_javaw WIN32 ${CMAKE_CURRENT_LIST_DIR}/fake_javaw_windows.c)
  target_link_options(fake_javaw PRIVATE -municode)
  add_library(fake_library SHARED ${CMAKE_CURRENT_LIST_DIR}/fake_library_windows.c)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(nb_bits 64)
  else()
    set(nb_bits 32)
  endif()
  nb_add_wine_test(launcher.konfigstart_windows
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/konfigstart_windows_test.sh $<TARGET_FILE:konfigstart>
            $<TARGET_FILE:fake_javaw> $<TARGET_FILE:fake_library> ${nb_bits}
    SERIAL TIMEOUT 180)
endif()
