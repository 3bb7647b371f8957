# The shipped model files and the deployment constants read off them, so a new
# model re-configures the build and can never disagree with the constants.
set(TESSIL_MODELS_DIR ${PROJECT_SOURCE_DIR}/resources/models CACHE PATH "The shipped model files (E10.bin, vocabulary.json)")
set(TESSIL_ARTIFACT_FILE ${TESSIL_MODELS_DIR}/E10.bin)
set(TESSIL_VOCABULARY_FILE ${TESSIL_MODELS_DIR}/vocabulary.json)
if(NOT EXISTS ${TESSIL_ARTIFACT_FILE} OR NOT EXISTS ${TESSIL_VOCABULARY_FILE})
  message(FATAL_ERROR "${TESSIL_MODELS_DIR} must hold E10.bin and vocabulary.json (`make model` rebuilds them).")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TESSIL_ARTIFACT_FILE} ${TESSIL_VOCABULARY_FILE})

file(SIZE ${TESSIL_ARTIFACT_FILE} TESSIL_ARTIFACT_BYTES)
file(SIZE ${TESSIL_VOCABULARY_FILE} TESSIL_VOCABULARY_BYTES)
file(SHA256 ${TESSIL_ARTIFACT_FILE} TESSIL_ARTIFACT_SHA256)

# The build tree gets the installed layout: build/share/tessil-studio/resources/models.
set(TESSIL_BUILD_RESOURCE_DIR ${CMAKE_BINARY_DIR}/share/tessil-studio)
configure_file(${TESSIL_ARTIFACT_FILE} ${TESSIL_BUILD_RESOURCE_DIR}/resources/models/E10.bin COPYONLY)
configure_file(${TESSIL_VOCABULARY_FILE} ${TESSIL_BUILD_RESOURCE_DIR}/resources/models/vocabulary.json COPYONLY)
