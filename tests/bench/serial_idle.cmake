nb_add_bench(serial_idle SOURCES serial_idle.cc)
