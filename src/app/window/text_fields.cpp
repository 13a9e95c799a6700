/*
 * Reads, empties and appends to a line edit or combo box through guarded pointers, so a call after
 * the field is destroyed does nothing or returns an empty string.
 */
#include "app/window/text_fields.hpp"

#include "app/window/qt_text.hpp"

namespace quembra::app::window {

std::string LineText::get() const { return field_ ? utf8_text(field_->text()) : std::string{}; }

void LineText::clear() {
  if (field_) field_->clear();
}

void LineText::insert(std::string_view text) {
  if (field_) field_->setText(field_->text() + qt_text(text));
}

std::string ComboText::get() const { return field_ ? utf8_text(field_->currentText()) : std::string{}; }

void ComboText::clear() {
  if (field_) field_->setEditText({});
}

// setEditText takes effect only on an editable combo box.
void ComboText::insert(std::string_view text) {
  if (field_) field_->setEditText(field_->currentText() + qt_text(text));
}

}  // namespace quembra::app::window
