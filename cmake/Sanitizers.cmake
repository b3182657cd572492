# PEMU_SANITIZE=address,undefined | thread : applied to every target of the build.
if(PEMU_SANITIZE)
  set(_flags -fsanitize=${PEMU_SANITIZE} -fno-omit-frame-pointer)
  if(PEMU_SANITIZE MATCHES "undefined")
    list(APPEND _flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_flags})
  add_link_options(-fsanitize=${PEMU_SANITIZE})
endif()
