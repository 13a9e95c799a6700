#include "app/line_splitter.hpp"

#include "core/utf8.hpp"

namespace quembra::app {

void LineSplitter::feed(std::string_view bytes, const Emit& emit) {
  for (const char c : bytes) {
    const bool lf_after_cr = after_cr_ && c == '\n';
    after_cr_ = false;
    if (lf_after_cr) continue;
    if (c == '\n' || c == '\r') {
      // Decoded per whole line: a multi-byte character never straddles a cut.
      emit(core::utf8_replacing(pending_));
      pending_.clear();
      after_cr_ = c == '\r';
    } else {
      pending_ += c;
    }
  }
}

void LineSplitter::finish(const Emit& emit) {
  if (!pending_.empty()) emit(core::utf8_replacing(pending_));
  pending_.clear();
  after_cr_ = false;
}

}  // namespace quembra::app
