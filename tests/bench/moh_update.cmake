nb_add_bench(moh_update SOURCES moh_update.cc ${nb_private_world_sources}
             ${CMAKE_SOURCE_DIR}/tests/support/nbsim_harness.cc)
if(TARGET moh_update)
  target_compile_definitions(moh_update PRIVATE NBSIM_PATH="$<TARGET_FILE:nbsim>")
  add_dependencies(moh_update nbsim)
endif()
