# Project-wide compiler flags: warnings for our own targets, and the
# sanitizer configuration used by the second CI build.
function(vireo_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                           -Wnon-virtual-dtor -Wold-style-cast
                                           -Wcast-align -Woverloaded-virtual)
  if(VIREO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(VIREO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
