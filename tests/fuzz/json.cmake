nb_add_fuzzer(json)
