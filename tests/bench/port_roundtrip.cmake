nb_add_bench(port_roundtrip SOURCES port_roundtrip.cc
  ${CMAKE_SOURCE_DIR}/tests/support/nbsim_harness.cc
  ${nb_private_world_sources}
  ${CMAKE_SOURCE_DIR}/tests/sim/sim_client.cc)
if(TARGET port_roundtrip)
  target_compile_definitions(port_roundtrip PRIVATE NBSIM_PATH="$<TARGET_FILE:nbsim>")
endif()
