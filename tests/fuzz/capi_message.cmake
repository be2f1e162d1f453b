nb_add_fuzzer(capi_message)
