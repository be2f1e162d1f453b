nb_add_fuzzer(sim_control LIBS nbsimcore)
