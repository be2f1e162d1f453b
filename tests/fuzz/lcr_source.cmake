nb_add_fuzzer(lcr_source)
