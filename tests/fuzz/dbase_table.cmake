nb_add_fuzzer(dbase_table)
