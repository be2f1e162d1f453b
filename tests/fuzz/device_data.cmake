nb_add_fuzzer(device_data)
