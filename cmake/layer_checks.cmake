# Checks that the layers hold: each row compiles one `#include` of a header
# that the layer must not see, against the layer's own target, and passes only
# when the compiler reports that header missing. Rows: layer, forbidden header.
set(tessil_layer_checks
  "tessil_engine_base|engine/lexer/scanner.h"
  "tessil_engine_lexer|engine/representation/vocabulary.h"
  "tessil_engine_representation|engine/inference/cnn.h"
  "tessil_engine_inference|engine/engine.h"
  "tessil_engine|app/commands/studio_error.h"
  "tessil_engine|engine/testing/model_files.h"
  "tessil_app_core|app/startup/startup.h"
  "tessil_app_core|app/testing/studio_fixture.h"
  "tessil_app_core|cli/cli.h"
  "tessil_app_startup|cli/cli.h"
  "tessil_intake|cli/cli.h"
  "tessil_intake|app/commands/studio_error.h"
  "tessil_cli|app/testing/studio_fixture.h"
  "tessil_cli|cli/testing/cli_run.h")
if(TESSIL_BUILD_STUDIO)
  list(APPEND tessil_layer_checks
    "tessil_app_core|studio/shell/shell.h"
    "tessil_app_startup|studio/shell/shell.h"
    "tessil_cli|studio/shell/shell.h"
    "tessil_shell|cli/cli.h")
endif()

foreach(row IN LISTS tessil_layer_checks)
  string(REPLACE "|" ";" row ${row})
  list(GET row 0 layer)
  list(GET row 1 header)
  string(MAKE_C_IDENTIFIER "${layer}_includes_${header}" check)
  set(source ${CMAKE_BINARY_DIR}/layer_checks/${check}.cpp)
  file(WRITE ${source} "#include \"${header}\"\n")
  add_library(${check} OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${check} PRIVATE ${layer})
  add_test(NAME layers.${layer}_cannot_include_${header}
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${check})
  # Builds in the shared build tree, so one at a time.
  set_tests_properties(layers.${layer}_cannot_include_${header} PROPERTIES
    PASS_REGULAR_EXPRESSION "fatal error: ${header}: No such file or directory"
    RESOURCE_LOCK build_tree)
endforeach()
