# nb_add_wine_nbsim_test(NAME SOURCES ... [TIMEOUT s]) — Windows builds only:
# a test program that reaches nbsim (a Linux program, NB_LINUX_NBSIM) through
# Wine's COM1 and Wine's capi2032.dll. run_with_nbsim_under_wine.sh starts the
# simulator, maps COM1 to its pseudo-terminal, writes the .capi20rc that
# points libcapi20 at its CAPI controller and runs the program under Wine.
set(NB_LINUX_NBSIM "${PROJECT_SOURCE_DIR}/build/gcc/sim/nbsim" CACHE FILEPATH
    "nbsim of a Linux build, for the Windows tests against the simulator")
function(nb_add_wine_nbsim_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  if(TARGET gtest_main)
    target_link_libraries(${name} PRIVATE nbcore gtest_main)
  else()
    target_link_libraries(${name} PRIVATE nbcore GTest::gtest_main)
  endif()
  add_test(NAME ${name}
           COMMAND sh ${PROJECT_SOURCE_DIR}/tests/serial/run_with_nbsim_under_wine.sh
                   ${NB_LINUX_NBSIM} $<TARGET_FILE:${name}>)
  # One COM1 mapping and one wineserver for the prefix: one test at a time.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} RUN_SERIAL TRUE LABELS wine)
endfunction()
