# Linking: the LLVM linker when the toolchain can use it. The build links some fifty programs and libraries, most
# of them test programs carrying the static libraries they test; the default linker spends several times longer on
# each.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld PEMU_HAVE_LLD)
if(PEMU_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
