nb_add_bench(capi_roundtrip SOURCES capi_roundtrip.cc
  ${CMAKE_SOURCE_DIR}/tests/support/nbsim_harness.cc
  ${nb_private_world_sources})
if(TARGET capi_roundtrip)
  target_compile_definitions(capi_roundtrip PRIVATE NBSIM_PATH="$<TARGET_FILE:nbsim>")
endif()
