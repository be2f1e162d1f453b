nb_add_fuzzer(sim_state LIBS nbsimcore)
