nb_add_fuzzer(sim_engine LIBS nbsimcore)
