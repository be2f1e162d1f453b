nb_add_bench(frame_codec SOURCES frame_codec.cc)
