# BMP, PNG and metafiles built field by field, hostile ones among them: the
# tests build their fixtures with them, and the fuzz build its seeds.
include_guard(GLOBAL)
find_package(ZLIB REQUIRED)
add_library(faceid_file_builders STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BmpBuilder.cpp ${CMAKE_CURRENT_LIST_DIR}/PngBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metafile/MetafileBuilder.cpp ${CMAKE_CURRENT_LIST_DIR}/metafile/HostileMetafiles.cpp)
target_include_directories(faceid_file_builders PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(faceid_file_builders PUBLIC pictures metafile PRIVATE ZLIB::ZLIB)
