nb_add_bench(lcr_compile SOURCES lcr_compile.cc)
