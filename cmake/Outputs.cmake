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
  target_link_options(${target} PRIVATE -Wl,--version-script=${script} -Wl,--no-undefined)
endfunction()
