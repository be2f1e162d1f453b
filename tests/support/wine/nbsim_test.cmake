# nb_add_wine_nbsim_test(NAME SOURCES ... [TIMEOUT s] [CAPI]) — Windows builds
# only: a GoogleTest program that reaches nbsim (the Linux build's, named by
# NB_NBSIM) through Wine's COM1 and Wine's capi2032.dll; with_nbsim.sh starts
# the simulator and runs the program. CAPI: the program's world binds
# capi2032.dll (NBCAPI_CAPI_LIBRARY), otherwise CAPI is off there.
function(nb_add_wine_nbsim_test name)
  cmake_parse_arguments(T "CAPI" "TIMEOUT" "SOURCES" ${ARGN})
  if(NOT NB_NBSIM)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE nbcore GTest::gtest_main)
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/support/wine/with_nbsim.sh ${NB_NBSIM}
                   $<TARGET_FILE:${name}>)
  # One COM1 mapping and one wineserver for the prefix: one test at a time.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} RUN_SERIAL TRUE LABELS wine)
  if(T_CAPI)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT NBCAPI_WORLD_CAPI_LIBRARY=capi2032.dll)
  endif()
endfunction()
