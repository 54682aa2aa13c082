# Project-wide compiler flags: warnings for our own targets, and the
# sanitizer configuration used by the second CI build.
function(vireo_target_warnings target)
  # C++ only: a program's Windows resources (.rc) go through windres, which
  # knows none of these.
  set(warnings -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
               -Wcast-align -Woverloaded-virtual)
  if(VIREO_WERROR)
    list(APPEND warnings -Werror)
  endif()
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${warnings}>")
endfunction()

if(VIREO_SANITIZE)
  # Line tables are all a sanitizer's report needs (function, file, line);
  # full debug information would cost a tenth of the build and more at link.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined -g1)
  add_link_options(-fsanitize=address,undefined)
endif()

# LLVM's linker, where installed, links the ~60 test programs against the
# static libraries several times faster than the default one.
find_program(VIREO_LLD ld.lld)
if(VIREO_LLD AND NOT CMAKE_CROSSCOMPILING)
  add_link_options(-fuse-ld=lld)
endif()
