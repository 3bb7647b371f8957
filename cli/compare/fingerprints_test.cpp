#include "cli/compare/fingerprints.h"

#include <gtest/gtest.h>

#include "cli/compare/pair_evidence.h"
#include "cli/testing/compare_fixtures.h"
#include "engine/lexer/grammar.h"

namespace tessil::cli {
namespace {

TEST(Winnowing, KeepsTheRightmostMinimumOfEveryWindowOnce) {
  const std::vector<std::uint64_t> grams = {77, 74, 42, 17, 98, 50, 17, 98, 8, 88, 67, 39, 77, 74, 42, 17, 98};
  std::vector<std::uint32_t> positions;
  for (const Fingerprint& print : winnow(grams, 4)) positions.push_back(print.position);
  EXPECT_EQ(positions, (std::vector<std::uint32_t>{3, 6, 8, 11, 15}));
  EXPECT_EQ(winnow({5, 3}, 4).size(), 1u) << "fewer grams than a window still give their minimum";
  EXPECT_TRUE(winnow({}, 4).empty());
}

class Evidence : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = testing::shipped_studio();
    ASSERT_TRUE(state_->engine().has_value());
  }
  [[nodiscard]] const Engine& engine() const { return *state_->engine(); }

  std::shared_ptr<app::StudioState> state_;
};

// The canonical keys of the tokens inside [start, end) of `source`.
std::vector<std::string> keys_in(std::string_view text, const SourceSpan& span) {
  std::vector<std::string> keys;
  const auto tokens = lexer::scan(text.substr(span.start_byte, span.end_byte - span.start_byte));
  for (const lexer::Token& token : *tokens) {
    keys.emplace_back(lexer::canonical_key(token));
  }
  return keys;
}

TEST_F(Evidence, ARenamedReorderedCopyMatchesOnTokenBoundaries) {
  const std::string a = testing::kInventory;
  const std::string b = testing::renamed_reordered_inventory();
  const auto source_a = prepare_evidence_source(engine(), a, {});
  const auto source_b = prepare_evidence_source(engine(), b, {});
  ASSERT_TRUE(source_a && source_b);
  const auto evidence = pair_evidence(engine(), *source_a, *source_b);
  ASSERT_TRUE(evidence.has_value());
  EXPECT_GE(evidence->fragments.size(), 3u) << "the moved functions are matched where each one went";
  EXPECT_GT(evidence->coverage_a, 0.9);
  EXPECT_GT(evidence->coverage_b, 0.9);
  for (const Fragment& fragment : evidence->fragments) {
    // Both sides hold the same canonical tokens, and the ranges start and
    // end exactly on a token.
    EXPECT_EQ(keys_in(a, fragment.a), keys_in(b, fragment.b));
    EXPECT_EQ(keys_in(a, fragment.a).size(), fragment.tokens);
    EXPECT_NE(a[fragment.a.start_byte], ' ');
    EXPECT_NE(a[fragment.a.end_byte - 1], ' ');
  }
  // "def worth" opens B, and it is matched against A's total_value.
  const auto first_in_b =
      std::min_element(evidence->fragments.begin(), evidence->fragments.end(),
                       [](const Fragment& x, const Fragment& y) { return x.b.start_byte < y.b.start_byte; });
  EXPECT_EQ(a.substr(first_in_b->a.start_byte, 15), "def total_value");
}

TEST_F(Evidence, UnrelatedProgramsShareNoFragment) {
  const auto a = prepare_evidence_source(engine(), testing::kTokenizer, {});
  const auto b = prepare_evidence_source(engine(), testing::kGraph, {});
  ASSERT_TRUE(a && b);
  const auto evidence = pair_evidence(engine(), *a, *b);
  ASSERT_TRUE(evidence.has_value());
  EXPECT_TRUE(evidence->fragments.empty());
  EXPECT_EQ(evidence->coverage_a, 0.0);
}

TEST_F(Evidence, StarterCodeIsCutOutOfTheFragmentsAndShown) {
  // Both submissions start from the same handed-out class.
  const std::string a = testing::kGraph + "\n\n" + testing::kTokenizer;
  const std::string b = testing::kGraph + "\n\n" + testing::kInventory;
  const auto starter = engine().trace(testing::kGraph);
  ASSERT_TRUE(starter.has_value());
  const KeyedTokens keyed = key_tokens(starter->tokens);
  const std::unordered_set<std::uint64_t> grams(keyed.grams.begin(), keyed.grams.end());

  const auto plain =
      pair_evidence(engine(), *prepare_evidence_source(engine(), a, {}), *prepare_evidence_source(engine(), b, {}));
  ASSERT_TRUE(plain.has_value());
  ASSERT_FALSE(plain->fragments.empty());
  EXPECT_EQ(plain->longest()->a.start_byte, 0u) << "the class both copy";
  EXPECT_TRUE(plain->starter_a.empty());
  // What the two go on to write shares a few short runs, and no more.
  const auto after_the_class = [&](const PairEvidence& evidence) {
    const auto end = static_cast<std::uint32_t>(testing::kGraph.size());
    return std::all_of(evidence.fragments.begin(), evidence.fragments.end(),
                       [&](const Fragment& fragment) { return fragment.a.start_byte >= end; });
  };

  const ExcludedGrams excluded{.starter = grams, .task_forced = {}};
  const auto with_base = pair_evidence(engine(), *prepare_evidence_source(engine(), a, excluded),
                                       *prepare_evidence_source(engine(), b, excluded));
  ASSERT_TRUE(with_base.has_value());
  EXPECT_TRUE(after_the_class(*with_base));
  ASSERT_EQ(with_base->starter_a.size(), 1u);
  EXPECT_EQ(with_base->starter_a[0].start_byte, 0u);
  EXPECT_EQ(with_base->starter_a[0].end_byte, testing::kGraph.rfind("seen") + 4);
  EXPECT_TRUE(with_base->task_forced_a.empty());
  EXPECT_EQ(with_base->account->logit, plain->account->logit) << "starter code leaves the model's score as it is";

  // The same class found in nearly every submission instead: task-forced
  // code, cut out and shown as such, but for the last tokens of it that a
  // fingerprint both files hold across its end covers.
  const ExcludedGrams forced{.starter = {}, .task_forced = grams};
  const auto with_forced = pair_evidence(engine(), *prepare_evidence_source(engine(), a, forced),
                                         *prepare_evidence_source(engine(), b, forced));
  ASSERT_TRUE(with_forced.has_value());
  const auto traced_a = engine().trace(a);
  ASSERT_TRUE(traced_a.has_value());
  const auto class_tokens = static_cast<std::size_t>(
      std::count_if(traced_a->tokens.begin(), traced_a->tokens.end(),
                    [](const lexer::Token& token) { return token.end <= testing::kGraph.size(); }));
  const std::uint32_t last_gram_of_class = traced_a->tokens[class_tokens - (kGramTokens - 1)].start;
  for (const Fragment& fragment : with_forced->fragments) EXPECT_GE(fragment.a.start_byte, last_gram_of_class);
  EXPECT_TRUE(with_forced->starter_a.empty());
  EXPECT_EQ(with_forced->task_forced_a, with_base->starter_a);

  // A pair nearly the same as a whole shows the task-forced code it shares
  // as well, for that is what makes it similar; starter code stays out.
  const auto whole_forced = pair_evidence(engine(), *prepare_evidence_source(engine(), a, forced),
                                          *prepare_evidence_source(engine(), b, forced), true, true);
  ASSERT_TRUE(whole_forced.has_value());
  EXPECT_EQ(whole_forced->fragments, plain->fragments);
  EXPECT_EQ(whole_forced->task_forced_a, with_forced->task_forced_a) << "still marked as the task's";
  const auto whole_base = pair_evidence(engine(), *prepare_evidence_source(engine(), a, excluded),
                                        *prepare_evidence_source(engine(), b, excluded), true, true);
  ASSERT_TRUE(whole_base.has_value());
  EXPECT_EQ(whole_base->fragments, with_base->fragments);
}

TEST_F(Evidence, TaskForcedCodeUnderAGramBothKeepIsShown) {
  // Every gram of the file forced but one fingerprint in its middle, whose
  // tokens the forced grams beside it cover: the similarity counts that
  // fingerprint, so the pair's fragments must show it.
  const std::string text(testing::kTokenizer);
  const auto traced = engine().trace(text);
  ASSERT_TRUE(traced.has_value());
  const KeyedTokens keyed = key_tokens(traced->tokens);
  const std::vector<Fingerprint> prints = winnow(keyed.grams);
  const std::size_t kept = prints[prints.size() / 2].position;
  ASSERT_EQ(std::count(keyed.grams.begin(), keyed.grams.end(), keyed.grams[kept]), 1);
  ExcludedGrams forced;
  for (std::size_t i = 0; i < keyed.grams.size(); ++i) {
    if (i != kept) forced.task_forced.insert(keyed.grams[i]);
  }
  const auto source = prepare_evidence_source(engine(), text, forced);
  ASSERT_TRUE(source.has_value());
  const auto evidence = pair_evidence(engine(), *source, *source, false);
  ASSERT_TRUE(evidence.has_value());
  ASSERT_EQ(evidence->fragments.size(), 1u);
  EXPECT_EQ(evidence->fragments[0].tokens, kGramTokens);
  EXPECT_EQ(evidence->fragments[0].a.start_byte, traced->tokens[kept].start);
  EXPECT_FALSE(evidence->task_forced_a.empty()) << "still marked as the task's";
}

TEST_F(Evidence, FilterWindowsLandOnTheirTokens) {
  const std::string text = "def f(x):\n    return \"\xC3\xA9t\xC3\xA9\" + x\n";
  const auto source = prepare_evidence_source(engine(), text, {});
  ASSERT_TRUE(source.has_value());
  const auto evidence = pair_evidence(engine(), *source, *source);
  ASSERT_TRUE(evidence.has_value());
  for (const FilterTerm& term : evidence->account->terms) {
    EXPECT_EQ(term.term, 0.0F) << "a source against itself differs nowhere";
    // A filter that stays at 0 here peaked nowhere.
    ASSERT_EQ(term.a.has_value(), term.a_value > 0.0F);
    if (!term.a) continue;
    const WindowPlace& place = *term.a;
    const auto tokens = source->traced.window_tokens(place.window);
    EXPECT_EQ(place.start_byte, source->traced.tokens[tokens.first].start);
    EXPECT_EQ(place.end_byte, source->traced.tokens[tokens.last].end);
  }
  // Columns count code points: " + x" starts at column 17 of line 2, after
  // a five-character string of seven bytes.
  const TextPositions positions(text);
  EXPECT_EQ(positions.at(static_cast<std::uint32_t>(text.find(" + x"))), (TextPosition{2, 17}));
  EXPECT_EQ(positions.at(0), (TextPosition{1, 1}));
  EXPECT_EQ(positions.at(static_cast<std::uint32_t>(text.size())), (TextPosition{3, 1}));
}

TEST_F(Evidence, SourcesWithoutWindowsHaveNoPlaces) {
  const auto a = prepare_evidence_source(engine(), "x", {});
  ASSERT_TRUE(a.has_value());
  const auto evidence = pair_evidence(engine(), *a, *a);
  ASSERT_TRUE(evidence.has_value());
  for (const FilterTerm& term : evidence->account->terms) EXPECT_FALSE(term.a.has_value());
}

}  // namespace
}  // namespace tessil::cli
