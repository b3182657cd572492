# The codec-311 code trees are generated at build time from the code tables in decoder/tables/data by a small
# host program, and compiled into the decoder library. Included from decoder/CMakeLists.txt, so that the generated
# source belongs to the directory that defines the library.
add_executable(c311_make_code_trees ${CMAKE_CURRENT_SOURCE_DIR}/c311/tablegen/make_code_trees.cpp)
pemu_warnings(c311_make_code_trees)

file(GLOB c311_code_tables CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tables/data/c311_*.txt)
set(c311_code_trees_source ${CMAKE_CURRENT_BINARY_DIR}/c311/code_trees_generated.cpp)
add_custom_command(
  OUTPUT ${c311_code_trees_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/c311
  COMMAND c311_make_code_trees ${CMAKE_CURRENT_SOURCE_DIR}/tables/data ${c311_code_trees_source}
  DEPENDS c311_make_code_trees ${c311_code_tables}
  COMMENT "Generating the codec-311 code trees"
  VERBATIM)
target_sources(decoder PRIVATE ${c311_code_trees_source})
