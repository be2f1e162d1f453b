nb_add_bench(moh_convert SOURCES moh_convert.cc LIBS PkgConfig::SNDFILE)
