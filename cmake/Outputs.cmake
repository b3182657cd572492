# Deliverables (vorn, tilvex, rendsy, libvettle.so, libjoindle.so) go to build/bin, development tools to
# build/tools, test programs to build/tests. Shared libraries are loaded from the executable's own folder.
set(PEMU_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(PEMU_TOOLS_DIR ${CMAKE_BINARY_DIR}/tools)
set(PEMU_TESTS_DIR ${CMAKE_BINARY_DIR}/tests)

function(pemu_deliverable target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PEMU_BIN_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${PEMU_BIN_DIR})
  pemu_warnings(${target})
endfunction()

function(pemu_tool target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PEMU_TOOLS_DIR})
  pemu_warnings(${target})
endfunction()

# A shared library that exports only its one entry: hidden visibility and a version script.
function(pemu_shared_entry target entry)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(WRITE ${script} "{ global: ${entry}; local: *; };\n")
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,--version-script=${script})
  # Every symbol must resolve at link time, not when the muxer loads the library. Clang leaves the sanitizer
  # runtimes out of shared libraries (the executable brings them), so the check is only possible without them.
  if(NOT PEMU_SANITIZE AND NOT PEMU_BUILD_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# pemu_subsystem_library(<name> [LIBS ...] [EXCLUDE_DIRS ...] [EXCLUDE_FILES ...]): the static library of one
# subsystem folder, made of every .cpp file in that folder and its subfolders (except tests), so that adding a file
# needs no edit here. EXCLUDE_DIRS names subfolders that the library leaves out, such as a program's main/ built by
# its own target; EXCLUDE_FILES names files (relative to the folder) that a smaller shared target of its own holds.
function(pemu_subsystem_library name)
  cmake_parse_arguments(L "" "" "LIBS;EXCLUDE_DIRS;EXCLUDE_FILES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir IN LISTS L_EXCLUDE_DIRS)
    file(GLOB_RECURSE excluded CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    if(excluded)
      list(REMOVE_ITEM sources ${excluded})
    endif()
  endforeach()
  foreach(file IN LISTS L_EXCLUDE_FILES)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  pemu_warnings(${name})
endfunction()

# pemu_file_library(<name> SOURCES ... [LIBS ...]): a static library of named files, for code that several
# programs share but whose folder's library they must not link (e.g. the Quib coder inside the muxer's folder).
function(pemu_file_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  pemu_warnings(${name})
endfunction()
