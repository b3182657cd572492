# PEMU_SANITIZE=address,undefined | thread : applied to every target of the build.
if(PEMU_SANITIZE)
  set(_flags -fsanitize=${PEMU_SANITIZE} -fno-omit-frame-pointer)
  if(PEMU_SANITIZE MATCHES "undefined")
    list(APPEND _flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_flags})
  add_link_options(-fsanitize=${PEMU_SANITIZE})
endif()

# A fuzz build instruments every library for coverage, so that libFuzzer sees the code under test and not only
# the fuzz target's own entry; the fuzz targets add the fuzzer's main themselves.
if(PEMU_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
