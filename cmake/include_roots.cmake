# Include roots that keep each layer to the layers below it.
#
# tessil_include_root(TARGET SCOPE FOLDER... [EXCEPT FOLDER...]) gives TARGET
# an include root of its own, build/include/TARGET, that holds only FOLDERs
# (paths from the repository root, linked into the build tree), so that
# `#include "engine/engine.h"` keeps its spelling. A target sees its own root
# and the PUBLIC roots of what it links: a header of a layer it does not link
# is not found. EXCEPT leaves sub-folders out (testing helpers, fuzzers).
function(tessil_include_root target scope)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  foreach(folder IN LISTS ARG_UNPARSED_ARGUMENTS)
    set(entries ${folder})
    if(ARG_EXCEPT)
      # Link the folder entry by entry, leaving out the excepted ones.
      file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}
           ${PROJECT_SOURCE_DIR}/${folder}/*)
      list(REMOVE_ITEM entries ${ARG_EXCEPT})
    endif()
    foreach(entry IN LISTS entries)
      get_filename_component(parent ${root}/${entry} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${entry} ${root}/${entry} SYMBOLIC)
    endforeach()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
