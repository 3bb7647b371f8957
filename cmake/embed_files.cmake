# Files compiled into a program by tools/embed/embed_files (built first, in
# tools/embed/). Call these from the folder of the target that compiles the
# generated source: the .incbin inside it is invisible to the compiler's
# dependency scan, so the embedded files are named as the object's inputs.
#
# tessil_embed_strings(OUTPUT CPP HEADER H NAMESPACE NS FILES FUNCTION=FILE...)
#   CPP defines `std::string_view NS::FUNCTION() noexcept` for each FILE, its
#   bytes exactly; H declares them.
# tessil_embed_assets(OUTPUT CPP BLOB B HEADER H NAMESPACE NS FUNCTION F
#                     DIRECTORY D [QUALITY Q] [DEPENDS ...])
#   CPP defines `EmbeddedAssetSet NS::F()`: every file under D, each a brotli
#   stream (quality Q, default 11) in B, found by its path; DEPENDS are what
#   D is made from.
function(tessil_embed_strings)
  cmake_parse_arguments(ARG "" "OUTPUT;HEADER;NAMESPACE" "FILES" ${ARGN})
  set(files)
  foreach(named IN LISTS ARG_FILES)
    string(REGEX REPLACE "^[^=]*=" "" file "${named}")
    list(APPEND files ${file})
  endforeach()
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND tessil_embed_files strings ${ARG_OUTPUT} ${ARG_HEADER} ${ARG_NAMESPACE} ${ARG_FILES}
    DEPENDS tessil_embed_files ${files}
    VERBATIM)
  set_source_files_properties(${ARG_OUTPUT} PROPERTIES OBJECT_DEPENDS "${files}")
endfunction()

function(tessil_embed_assets)
  cmake_parse_arguments(ARG "" "OUTPUT;BLOB;HEADER;NAMESPACE;FUNCTION;DIRECTORY;QUALITY" "DEPENDS" ${ARGN})
  if(NOT DEFINED ARG_QUALITY)
    set(ARG_QUALITY 11)
  endif()
  add_custom_command(
    OUTPUT ${ARG_OUTPUT} ${ARG_BLOB}
    COMMAND tessil_embed_files assets ${ARG_OUTPUT} ${ARG_BLOB} ${ARG_HEADER} ${ARG_NAMESPACE} ${ARG_FUNCTION}
            ${ARG_DIRECTORY} ${ARG_QUALITY}
    DEPENDS tessil_embed_files ${ARG_DEPENDS}
    VERBATIM)
  set_source_files_properties(${ARG_OUTPUT} PROPERTIES OBJECT_DEPENDS ${ARG_BLOB})
endfunction()
