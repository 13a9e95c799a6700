// The one place ICU is used.
#include "ingest/names.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace quembra::ingest {

namespace {

std::string to_utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

// Folds only; whitespace stays as it is, which is what separates it from normalise_name.
std::string case_fold(std::string_view text) {
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.foldCase(U_FOLD_CASE_DEFAULT);
  return to_utf8(unicode);
}

std::string normalise_name(std::string_view text) {
  const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString collapsed;
  bool pending_blank = false;
  // Steps by code point, not by UTF-16 unit, so a character stored as a surrogate pair is read
  // once and whole.
  for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1)) {
    const UChar32 ch = unicode.char32At(i);
    if (u_isUWhiteSpace(ch)) {
      // A blank is only noted here and written when the next visible character arrives. Leading
      // whitespace is never noted because nothing has been collected yet, and trailing whitespace
      // is never written: "  01 |  Walls " becomes "01 | walls".
      pending_blank = !collapsed.isEmpty();
      continue;
    }
    if (pending_blank) collapsed.append(static_cast<UChar>(u' '));
    pending_blank = false;
    collapsed.append(ch);
  }
  collapsed.foldCase(U_FOLD_CASE_DEFAULT);
  return to_utf8(collapsed);
}

std::string letters_digits_and(std::string_view text, std::string_view also_kept) {
  const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString kept;
  for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1)) {
    const UChar32 ch = unicode.char32At(i);
    const bool word = (U_GET_GC_MASK(ch) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
    // The ASCII test must precede the cast, which would cut U+012D down to 0x2D and take it for
    // "-".
    const bool listed = ch < 0x80 && also_kept.find(static_cast<char>(ch)) != std::string_view::npos;
    if (word || listed) kept.append(ch);
  }
  return to_utf8(kept);
}

NameFilter::NameFilter(std::span<const std::string> names) {
  normalised_.reserve(names.size());
  for (const auto& name : names) normalised_.push_back(normalise_name(name));
}

// An empty filter matches nothing; callers that take "no names" as "no restriction" must ask
// empty() first.
bool NameFilter::matches(std::string_view text) const {
  if (normalised_.empty()) return false;
  const std::string wanted = normalise_name(text);
  return std::find(normalised_.begin(), normalised_.end(), wanted) != normalised_.end();
}

}  // namespace quembra::ingest
