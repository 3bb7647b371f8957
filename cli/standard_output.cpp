#include "cli/standard_output.h"

#include <cstring>
#include <string_view>

#include "app/commands/write_all.h"
#include "cli/command.h"

namespace tessil::cli {

bool StandardOutput::Buffer::drain() {
  const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(bytes_.data(), bytes_.data() + bytes_.size());
  if (error_number_ == 0 && !pending.empty()) error_number_ = app::write_all(fd_, pending);
  return error_number_ == 0;
}

StandardOutput::Buffer::int_type StandardOutput::Buffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize StandardOutput::Buffer::xsputn(const char* bytes, std::streamsize count) {
  const auto size = static_cast<std::size_t>(count);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), bytes, size);
    pbump(static_cast<int>(count));
    return count;
  }
  // More than fits: what is buffered, then these bytes straight through.
  if (!drain()) return 0;
  error_number_ = app::write_all(fd_, std::string_view(bytes, size));
  return error_number_ == 0 ? count : 0;
}

int StandardOutput::Buffer::sync() { return drain() ? 0 : -1; }

int StandardOutput::finish(int status, std::ostream& err) {
  const bool seen = stream_.fail();
  stream_.flush();
  if (buffer_.error_number() == 0) return status;
  if (!seen || status == kExitSuccess) {
    err << "tessil: cannot write to standard output: " << std::strerror(buffer_.error_number()) << '\n' << std::flush;
  }
  return status == kExitSuccess ? kExitFailure : status;
}

}  // namespace tessil::cli
