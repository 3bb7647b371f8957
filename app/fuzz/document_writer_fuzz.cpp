// Fuzz target: the document writer. Each input is a program of writer calls
// (containers, keys, strings, integers, any double bit pattern) run on both
// forms at once. The compact text reads back as exactly the values written
// (doubles bit for bit, a value that is not finite as null), the indented
// text is the compact one plus layout, and every number has the documented
// form.
#include <fuzzer/FuzzedDataProvider.h>

#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "app/commands/json_writer.h"
#include "engine/fuzz/fuzz_check.h"
#include "engine/utf8.h"

namespace tessil::fuzz {
namespace {

using Json = nlohmann::ordered_json;
using app::JsonForm;
using app::JsonWriter;

constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxCalls = 4096;

void require(bool condition, const char* what) { fuzz::require(condition, "document writer", what); }

// Documents hold UTF-8 only (sources are checked, file names repaired).
std::string utf8_text(FuzzedDataProvider& input) {
  std::string text = input.ConsumeRandomLengthString(256);
  if (const auto fault = check_utf8(text)) text.resize(fault->valid_prefix);
  return text;
}

// Values near the limits of the plain decimal form: 10^k, one step either side.
double decimal_boundary(FuzzedDataProvider& input) {
  double value = std::pow(10.0, input.ConsumeIntegralInRange<int>(-8, 18));
  switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: value = std::nextafter(value, 0.0); break;
    case 1: value = std::nextafter(value, INFINITY); break;
    default: break;
  }
  return input.ConsumeBool() ? -value : value;
}

// Plain decimal with ".0" when integral from 1e-5 up to below 1e16, an
// exponent otherwise; the shortest text that reads back to the same bits.
void check_number_form(double value) {
  std::string text;
  app::append_json_number(text, value);
  if (!std::isfinite(value)) return require(text == "null", "a value that is not finite is not null");
  const bool exponent = text.find('e') != std::string::npos;
  const double magnitude = std::fabs(value);
  require(exponent == (magnitude != 0.0 && (magnitude < 1e-5 || magnitude >= 1e16)), "exponent form");
  if (!exponent) require(text.find('.') != std::string::npos, "a plain number without its decimal point");
  require(std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)) == std::bit_cast<std::uint64_t>(value),
          "number does not read back to the same bits");
}

struct Frame {
  Json value;
  bool is_object;
};

// Runs the program on both writers and builds the values it wrote.
class Program {
 public:
  explicit Program(FuzzedDataProvider& input) : input_(input) {}

  Json run() {
    open(input_.ConsumeBool());
    for (std::size_t call = 0; call < kMaxCalls && input_.remaining_bytes() > 0; ++call) step();
    while (frames_.size() > 1) close();
    close_writers();
    return std::move(frames_.back().value);
  }

  const std::string& compact() const { return compact_.text(); }
  const std::string& indented() const { return indented_.text(); }

 private:
  void step() {
    switch (input_.ConsumeIntegralInRange<int>(0, 8)) {
      case 0: return frames_.size() < kMaxDepth ? open(true) : void();
      case 1: return frames_.size() < kMaxDepth ? open(false) : void();
      case 2: return frames_.size() > 1 ? close() : void();
      case 3: {
        key();
        const std::string text = utf8_text(input_);
        both([&](JsonWriter& w) { w.string(text); });
        return add(text);
      }
      case 4: {
        key();
        const auto value = input_.ConsumeIntegral<std::uint64_t>();
        both([&](JsonWriter& w) { w.integer(value); });
        return add(value);
      }
      case 5: return number(std::bit_cast<double>(input_.ConsumeIntegral<std::uint64_t>()));
      case 6: return number(decimal_boundary(input_));
      case 7: {
        key();
        const bool value = input_.ConsumeBool();
        both([&](JsonWriter& w) { w.boolean(value); });
        return add(value);
      }
      default:
        key();
        both([](JsonWriter& w) { w.null(); });
        return add(nullptr);
    }
  }

  void number(double value) {
    check_number_form(value);
    key();
    both([&](JsonWriter& w) { w.number(value); });
    if (std::isfinite(value)) return add(value);
    add(nullptr);
  }

  template <typename Call>
  void both(Call call) {
    call(compact_);
    call(indented_);
  }

  // An object member's value is preceded by its key.
  void key() {
    if (frames_.empty() || !frames_.back().is_object) return;
    pending_key_ = utf8_text(input_);
    both([&](JsonWriter& w) { w.key(pending_key_); });
  }

  // A repeated key keeps its first place and its last value, as a reader does.
  void add(Json value) {
    Frame& frame = frames_.back();
    if (frame.is_object) {
      frame.value[pending_key_] = std::move(value);
    } else {
      frame.value.push_back(std::move(value));
    }
  }

  void open(bool is_object) {
    key();
    both([&](JsonWriter& w) { is_object ? w.begin_object() : w.begin_array(); });
    const std::string member = pending_key_;
    frames_.push_back({is_object ? Json::object() : Json::array(), is_object});
    keys_.push_back(member);
  }

  void close() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    pending_key_ = keys_.back();
    keys_.pop_back();
    both([&](JsonWriter& w) { frame.is_object ? w.end_object() : w.end_array(); });
    add(std::move(frame.value));
  }

  void close_writers() {
    const bool is_object = frames_.back().is_object;
    both([&](JsonWriter& w) { is_object ? w.end_object() : w.end_array(); });
  }

  FuzzedDataProvider& input_;
  JsonWriter compact_{JsonForm::Compact};
  JsonWriter indented_{JsonForm::Indented};
  std::vector<Frame> frames_;
  std::vector<std::string> keys_;  // the member name each open frame goes under
  std::string pending_key_;
};

// Same values, doubles compared by their bits (so -0.0 is not 0.0).
bool same(const Json& written, const Json& read) {
  if (written.type() != read.type()) return false;
  switch (written.type()) {
    case Json::value_t::number_float:
      return std::bit_cast<std::uint64_t>(written.get<double>()) == std::bit_cast<std::uint64_t>(read.get<double>());
    case Json::value_t::array:
    case Json::value_t::object: {
      if (written.size() != read.size()) return false;
      auto w = written.items().begin();
      auto r = read.items().begin();
      for (; w != written.items().end(); ++w, ++r) {
        if (w.key() != r.key() || !same(w.value(), r.value())) return false;
      }
      return true;
    }
    default: return written == read;
  }
}

// The text with every byte of layout outside strings taken out.
std::string without_layout(const std::string& text) {
  std::string out;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      out.push_back(c);
      if (c == '\\') {
        out.push_back(text[++i]);
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c != ' ' && c != '\n') {
      out.push_back(c);
      in_string = c == '"';
    }
  }
  return out;
}

}  // namespace
}  // namespace tessil::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessil::fuzz;
  FuzzedDataProvider input(data, size);
  Program program(input);
  const Json written = program.run();
  const Json read = Json::parse(program.compact(), nullptr, /*allow_exceptions=*/false);
  require(!read.is_discarded(), "compact form is not JSON");
  require(same(written, read), "compact form reads back to other values");
  require(without_layout(program.indented()) == program.compact(), "indented form is not the compact one with layout");
  return 0;
}
