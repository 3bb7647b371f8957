# tessil_add_fuzzer(NAME SOURCES... LIBS... INCLUDE... SEEDS...): one libFuzzer
# target in bin/ that sees the INCLUDE folders beside what it links, with NAME.seeds beside it listing its seed files and directories (the
# repository's own: never a corpus from outside it), and a CTest case that
# runs it TESSIL_FUZZ_CI_RUNS times, from a fixed random seed, over those seeds alone.
# The rest of the build is expected to carry -fsanitize=fuzzer-no-link (the
# fuzz build sets TESSIL_SANITIZE), so the fuzzer sees every engine edge.
set(TESSIL_FUZZ_CI_RUNS 20000 CACHE STRING "Executions of each fuzz target in its CTest case")
# Builds every fuzz target (the fuzz build builds nothing else).
add_custom_target(tessil_fuzzers)

function(tessil_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDE;SEEDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tessil_include_root(${name} PRIVATE ${ARG_INCLUDE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(tessil_fuzzers ${name})
  list(JOIN ARG_SEEDS "\n" seed_lines)
  file(GENERATE OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.seeds CONTENT "${seed_lines}\n")
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/tools/run_fuzzer.sh --runs ${TESSIL_FUZZ_CI_RUNS}
                   --work ${CMAKE_BINARY_DIR}/fuzz-ci/${name} --fresh
                   $<TARGET_FILE:${name}> -seed=1)
endfunction()
