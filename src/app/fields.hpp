// The two faces every setting of the window is read through. A text field, a row
// of tiles, hour buttons or chips all answer get, clear and insert alike, so the
// settings, presets and job command lines read and restore every field one way,
// and a settings file written when a control was a plain text field still fits.
#pragma once

#include <string>
#include <string_view>

namespace quembra::app {

class TextLike {
 public:
  virtual ~TextLike() = default;
  // The field's text as a command line would take it.
  virtual std::string get() const = 0;
  // Empties the field (what a control that always holds a choice ignores).
  virtual void clear() = 0;
  // Puts text in, after what the field holds where that means anything.
  virtual void insert(std::string_view text) = 0;
};

// A caller's own on/off value, which a toggle shows and flips.
class BoolVar {
 public:
  explicit BoolVar(bool value = false) : value_(value) {}
  bool get() const { return value_; }
  void set(bool value) { value_ = value; }

 private:
  bool value_;
};

}  // namespace quembra::app
