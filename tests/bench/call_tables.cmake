# The call tables against python3-dbf and shapelib (libshp-dev, linked into
# this benchmark only).
find_library(NB_SHAPELIB shp)
find_path(NB_SHAPELIB_INCLUDE shapefil.h)
if(NB_SHAPELIB AND NB_SHAPELIB_INCLUDE)
  nb_add_bench(call_tables SOURCES call_tables.cc LIBS ${NB_SHAPELIB})
  if(TARGET call_tables)
    target_include_directories(call_tables PRIVATE ${NB_SHAPELIB_INCLUDE})
  endif()
endif()
