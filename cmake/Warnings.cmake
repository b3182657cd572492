# Warnings apply to our own targets only; call pemu_warnings(<target>) for each.
function(pemu_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()
