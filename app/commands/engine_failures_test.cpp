/*
 * Checks the mapping from engine failures to StudioErrors through what a caller can read: code,
 * message and upstream code. A table drives the analysis stage, one row per engine error kind.
 * Start-up and reconstruction are checked with sample errors, the latter against the whole JSON
 * text.
 */
#include "app/commands/engine_failures.h"

#include <gtest/gtest.h>

#include <string>

namespace tessil::app {
namespace {

TEST(EngineFailures, EachKindEndsAnAnalysisWithItsMessageAndCode) {
  struct Row {
    EngineErrorKind kind;
    const char* code;
    const char* message;
  };
  // Eleven of the thirteen rows share this message; only SourceValidation and Representation have
  // one of their own.
  constexpr const char* kExecution = "Native model execution failed.";
  constexpr Row kRows[] = {
      {EngineErrorKind::Configuration, "ENGINE_CONFIGURATION", kExecution},
      {EngineErrorKind::SourceValidation, "ENGINE_SOURCE_VALIDATION", "A source exceeds the supported input contract."},
      {EngineErrorKind::Artifact, "ENGINE_ARTIFACT", kExecution},
      {EngineErrorKind::ExperimentMismatch, "ENGINE_EXPERIMENT_MISMATCH", kExecution},
      {EngineErrorKind::MissingVocabulary, "ENGINE_MISSING_VOCABULARY", kExecution},
      {EngineErrorKind::UnexpectedVocabulary, "ENGINE_UNEXPECTED_VOCABULARY", kExecution},
      {EngineErrorKind::VocabularyIo, "ENGINE_VOCABULARY_IO", kExecution},
      {EngineErrorKind::VocabularyTooLarge, "ENGINE_VOCABULARY_TOO_LARGE", kExecution},
      {EngineErrorKind::Vocabulary, "ENGINE_VOCABULARY", kExecution},
      {EngineErrorKind::VocabularyMismatch, "ENGINE_VOCABULARY_MISMATCH", kExecution},
      {EngineErrorKind::Representation, "ENGINE_REPRESENTATION",
       "The native engine could not represent these sources."},
      {EngineErrorKind::Inference, "ENGINE_INFERENCE", kExecution},
      {EngineErrorKind::Allocation, "ENGINE_ALLOCATION", kExecution},
  };
  // Ties the table to the number of kinds: when kEngineErrorKindCount grows, the test stops
  // compiling until the table has another row.
  static_assert(std::size(kRows) == kEngineErrorKindCount);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.code);
    // Puts the error together the way analysis_failure does, but from the kind alone, so no
    // EngineError has to be built for each row.
    const StudioError error = StudioError::with_upstream(analysis_failure_row(row.kind), engine_error_code(row.kind));
    EXPECT_EQ(error.code(), "STUDIO_ENGINE_FAILURE");
    EXPECT_EQ(error.message(), row.message);
    EXPECT_EQ(error.upstream_code(), row.code);
  }
}

TEST(EngineFailures, StartUpAndReconstructionFailures) {
  // The same kind during an analysis would give STUDIO_ENGINE_FAILURE. Here the stage decides the
  // code, and the kind shows only in the upstream code.
  const StudioError start_up = start_up_failure(EngineError::vocabulary_too_large());
  EXPECT_EQ(start_up.code(), "STUDIO_MODEL_INITIALIZATION");
  EXPECT_EQ(start_up.upstream_code(), "ENGINE_VOCABULARY_TOO_LARGE");

  EXPECT_EQ(studio_error_json(reconstruction_source_failure()),
            R"({"code":"STUDIO_ENGINE_FAILURE","message":"A source exceeds the supported input contract.",)"
            R"("upstream_code":"ENGINE_SOURCE_VALIDATION"})");
  // Every lexer failure is "lexer_error"; the other kinds have codes of their own.
  for (const auto& [kind, code] :
       {std::pair{representation::RepresentationErrorKind::LexerError, "lexer_error"},
        std::pair{representation::RepresentationErrorKind::MissingVocabulary, "missing_vocabulary"},
        std::pair{representation::RepresentationErrorKind::ArtifactIo, "artifact_io"}}) {
    SCOPED_TRACE(code);
    // Apart from the upstream code the expected JSON is identical in each round, which shows that
    // the kind does not influence the Studio code or message.
    const StudioError error = reconstruction_failure(representation::RepresentationError{kind, std::nullopt});
    EXPECT_EQ(studio_error_json(error),
              std::string(R"({"code":"STUDIO_DIAGNOSTIC_FAILURE","message":"The native representation could not be )"
                          R"(reconstructed.","upstream_code":")") +
                  code + "\"}");
  }
}

}  // namespace
}  // namespace tessil::app
