nb_add_fuzzer(update_file)
