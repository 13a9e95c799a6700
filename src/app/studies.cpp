/*
 * Looks up pages and studies by scanning the header's constant tables; the views and pointers
 * returned lead into those constants, so they stay valid for the whole run.
 */
#include "app/studies.hpp"

#include <algorithm>

#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::app {

bool is_page(std::string_view title) { return std::find(PAGES.begin(), PAGES.end(), title) != PAGES.end(); }

std::string_view blurb(std::string_view title) {
  const auto found = std::find_if(PAGE_ROWS.begin(), PAGE_ROWS.end(),
                                  [&](const PageRow& page) { return page.title == title; });
  return found == PAGE_ROWS.end() ? std::string_view{} : found->blurb;
}

const Study* study_for_word(std::string_view word) {
  const std::string folded = ingest::case_fold(core::trimmed(word));
  // A blank word names no study, although Yield's own word is empty.
  if (folded.empty()) return nullptr;
  for (const Study& study : STUDIES)
    if (!study.word.empty() && study.word == folded) return &study;
  return nullptr;
}

}  // namespace quembra::app
