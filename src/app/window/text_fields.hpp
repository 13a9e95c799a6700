// The toolkit's own text fields seen as TextLike, so settings, presets and job
// command lines read a line edit or an editable combo box as they read tiles,
// hour buttons and chips. A field that has gone reads as empty.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include "app/fields.hpp"

namespace quembra::app::window {

class LineText : public TextLike {
 public:
  explicit LineText(QLineEdit& field) : field_(&field) {}
  std::string get() const override;
  void clear() override;
  void insert(std::string_view text) override;

 private:
  QPointer<QLineEdit> field_;
};

class ComboText : public TextLike {
 public:
  explicit ComboText(QComboBox& field) : field_(&field) {}
  std::string get() const override;
  void clear() override;
  void insert(std::string_view text) override;

 private:
  QPointer<QComboBox> field_;
};

}  // namespace quembra::app::window
