// The dialog in which layer and zone names are ticked rather than typed, so a
// study never measures a misspelt layer. A search box narrows the list without
// losing ticks; names the project did not list can be typed in when allowed.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace quembra::app::window {

class Scroller;

struct ChooserRequest {
  std::string title;
  std::string hint;
  std::vector<std::string> available;
  std::vector<std::string> chosen;
  std::map<std::string, std::string> describe;  // the row text of a name, when not the name
  bool typed = false;                           // names may be typed in
  std::string empty;                            // said when the list holds nothing
};

class LayerChooser : public QDialog {
 public:
  LayerChooser(QWidget* parent, ChooserRequest request);

  // None when cancelled; the ticked names, in list order, when "Use these" was pressed.
  const std::optional<std::vector<std::string>>& result() const { return result_; }
  // Opens a chooser, waits for it and answers its result.
  static std::optional<std::vector<std::string>> ask(QWidget* parent, ChooserRequest request);

  // The names listed, typed additions last.
  const std::vector<std::string>& available() const { return available_; }
  const std::set<std::string>& ticked() const { return ticked_; }
  // Every way out remembers the size and place for the next chooser of the process.
  void done(int code) override;

  // Types a name in, as "Add name" does.
  void add_typed(const QString& typed);

 private:
  void repaint_list();
  void recount();

  std::string hint_;
  std::vector<std::string> available_;
  std::map<std::string, std::string> describe_;
  std::string empty_;
  std::set<std::string> ticked_;
  std::optional<std::vector<std::string>> result_;

  QLineEdit* search_ = nullptr;
  QLineEdit* typed_ = nullptr;
  Scroller* list_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QLabel* count_ = nullptr;
};

}  // namespace quembra::app::window
