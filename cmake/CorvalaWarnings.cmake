# Compiler flags shared by every Corvala target.
add_library(corvala_flags INTERFACE)
target_compile_options(corvala_flags INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough)
if(CORVALA_WERROR)
    target_compile_options(corvala_flags INTERFACE -Werror)
endif()
if(CORVALA_SANITIZE)
    target_compile_options(corvala_flags INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(corvala_flags INTERFACE -fsanitize=address,undefined)
endif()

# Adds one executable per source folder; sources are found by glob so that
# new files join the build without editing lists.
function(corvala_glob_sources out)
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${ARGN})
    set(${out} ${_found} PARENT_SCOPE)
endfunction()
