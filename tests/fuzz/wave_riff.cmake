nb_add_fuzzer(wave_riff)
