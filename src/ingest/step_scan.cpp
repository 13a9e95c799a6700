/*
 * Walks the text of a STEP file from start to end and turns it into an index of its instances:
 * where each lies, its type, its argument count and the instances it refers to. The reading
 * methods share one cursor and one line counter, each taking up where the last stopped. The order
 * is fixed: opening marker, ending, header, DATA sections, then the references, which can be
 * resolved only once all instances are known. Values are checked for form but not kept. Damage,
 * loops and exceeded limits throw IfcFileError, so a caller gets a whole index or none.
 */
#include "ingest/step_scan.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/text.hpp"
#include "ingest/errors.hpp"

namespace quembra::ingest {

namespace {

constexpr std::string_view START = "ISO-10303-21;";

// ASCII classes, inline: the C library's are a call per byte of a file of megabytes.
constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }
constexpr bool is_xdigit(char c) { return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
constexpr std::string_view END = "END-ISO-10303-21;";

// Good for one run() only, since the result is moved out at the end. Readers leave `at_` just past
// what they consumed. A bare `++at_` is used only on a character known not to be a newline;
// anything that may hold newlines goes through advance() or is counted in read_string(), or the
// line numbers in messages would drift.
class Scanner {
 public:
  Scanner(std::string_view text, const std::string& shown) : text_(text), shown_(shown) {}

  StepScan run() {
    if (text_.empty()) fail("is empty. Export the model again.");
    // About one instance in each 50 bytes of a real export: no rehashing on the way.
    scan_.index_of.reserve(text_.size() / 50);
    skip_blank();
    if (text_.substr(at_, START.size()) != START) {
      fail("is not an IFC file: a STEP file starts with ISO-10303-21; and this one starts with " +
           core::quoted(text_.substr(at_, 20)) + ".");
    }
    // Comes after the test of the opening marker, so a file of another kind is reported as such
    // and not as a STEP file cut short.
    check_ending();
    at_ += START.size();
    read_header();
    while (true) {
      skip_blank();
      // DATA sections may follow one another; their instances all go into the same index and share
      // one set of ids.
      if (keyword("DATA")) {
        read_data();
      } else if (keyword(END)) {
        break;
      } else {
        syntax("expected DATA; or END-ISO-10303-21;");
      }
    }
    // Waits until all sections are read because an instance may refer to one defined further down.
    check_references();
    // Moving the vectors hands over their buffers, so the spans that check_references() made into
    // them still point at live data.
    return std::move(scan_);
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw IfcFileError(shown_ + " " + what); }

  // Reports the current `line_`, so a reader that finds something unclosed first sets `line_` back
  // to where it was opened.
  [[noreturn]] void syntax(const std::string& what) const {
    fail("cannot be read whole: line " + std::to_string(line_) + ": " + what +
         ". The file is damaged; export the model again.");
  }

  // The end is checked before anything else: a file cut short is the commonest damage.
  void check_ending() const {
    std::size_t end = text_.size();
    while (end > 0 && is_space(text_[end - 1])) --end;
    // Trailing whitespace is allowed after the end marker, but nothing else, not even a comment.
    if (end < END.size() || text_.substr(end - END.size(), END.size()) != END) {
      const auto lines = std::count(text_.begin(), text_.end(), '\n') + 1;
      fail("is cut short: it does not end with END-ISO-10303-21; (it stops after " + std::to_string(text_.size()) +
           " bytes, in line " + std::to_string(lines) + "). Export the model again.");
    }
  }

  // Gives '\0' at the end of the text, so a comparison with an expected character fails there
  // without a bounds check. Loops that must tell the end of the text from other input test `at_`
  // themselves.
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  void advance() {
    if (text_[at_] == '\n') ++line_;
    ++at_;
  }

  // Whitespace and comments.
  void skip_blank() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (is_space(c)) {
        advance();
      } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
        const std::size_t opened = line_;
        at_ += 2;
        while (at_ + 1 < text_.size() && !(text_[at_] == '*' && text_[at_ + 1] == '/')) advance();
        if (at_ + 1 >= text_.size()) {
          line_ = opened;
          syntax("a comment is opened and never closed");
        }
        at_ += 2;
      } else {
        break;
      }
    }
  }

  // A keyword followed by ';' (the keyword may carry its own).
  bool keyword(std::string_view word) {
    // The cursor moves only on a match, so callers can try one keyword after another at the same
    // place.
    if (text_.substr(at_, word.size()) != word) return false;
    const std::size_t save = at_;
    at_ += word.size();
    // HEADER, DATA and ENDSEC may have blanks or comments before their ';'. The end marker carries
    // its own ';' and must match character for character.
    if (word.back() != ';') {
      skip_blank();
      if (peek() != ';') {
        // The word was only the start of something else, such as a longer name, so the cursor goes
        // back for the caller to read it differently.
        at_ = save;
        return false;
      }
      ++at_;
    }
    return true;
  }

  void read_header() {
    skip_blank();
    if (!keyword("HEADER")) syntax("expected HEADER;");
    while (true) {
      skip_blank();
      if (keyword("ENDSEC")) return;
      if (at_ >= text_.size()) syntax("the header never ends");
      const std::size_t begin = at_;
      std::string name = identifier();
      if (name.empty()) syntax("expected a header entry");
      // read_arguments() needs somewhere to put references; those of a header entry are dropped
      // with this vector.
      std::vector<int> ignored;
      skip_blank();
      const std::size_t line = line_;
      read_arguments(ignored);
      if (longest_list_ >= MAX_LIST_ITEMS)
        refuse_long_list("the header's " + name + " (line " + std::to_string(line) + ")");
      skip_blank();
      if (peek() != ';') syntax("expected ';' after " + name);
      ++at_;
      // Takes the first quoted text of the first FILE_SCHEMA entry that yields one. In
      // FILE_SCHEMA(('IFC4')); the quotes stand at offsets 13 and 18, so the 4 characters from
      // offset 14 are kept: IFC4.
      if (name == "FILE_SCHEMA" && scan_.schema.empty()) {
        const std::string_view entry = text_.substr(begin, at_ - begin);
        const std::size_t open = entry.find('\'');
        const std::size_t close = open == std::string_view::npos ? open : entry.find('\'', open + 1);
        if (close != std::string_view::npos) scan_.schema = std::string(entry.substr(open + 1, close - open - 1));
      }
    }
  }

  // The argument list just read holds a list longer than MAX_LIST_ITEMS.
  [[noreturn]] void refuse_long_list(const std::string& what) const {
    // `longest_list_` counts commas, one fewer than the items, hence the + 1. It must still hold
    // the value of the offending list, so call this before the next read_arguments().
    fail("cannot be read safely: " + what + " holds a list of " +
         core::grouped(static_cast<double>(longest_list_ + 1), 0) + " items, and lists of more than " +
         core::grouped(static_cast<double>(MAX_LIST_ITEMS), 0) +
         " items cost the IFC library minutes and gigabytes. Simplify that element or export the model again in "
         "parts.");
  }

  // Reads letters, digits, '_' and '-' and returns them in upper case, so FILE_SCHEMA and
  // file_schema compare equal. An empty result means no such character stood at the cursor, which
  // callers report.
  std::string identifier() {
    const std::size_t begin = at_;
    while (at_ < text_.size() && (is_alnum(text_[at_]) || text_[at_] == '_' || text_[at_] == '-')) ++at_;
    std::string name(text_.substr(begin, at_ - begin));
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
  }

  // An entity name, kept once for every instance of its kind.
  std::string_view entity_name() {
    // Looks the written name up before building a string, so a repeated upper-case name costs no
    // allocation. A name with lower-case letters goes through identifier() each time and ends at
    // the same kept entry: IfcWall and IFCWALL both give IFCWALL.
    const std::size_t begin = at_;
    bool lower = false;
    while (at_ < text_.size() && (is_alnum(text_[at_]) || text_[at_] == '_' || text_[at_] == '-')) {
      lower = lower || (text_[at_] >= 'a' && text_[at_] <= 'z');
      ++at_;
    }
    const std::string_view written = text_.substr(begin, at_ - begin);
    if (written.empty()) return {};
    if (!lower) {
      if (const auto known = last_names_.find(written); known != last_names_.end()) return known->second;
    }
    // identifier() reads the same characters again from the start, this time to convert them. The
    // view returned points at the string held in `type_names`, not at the text.
    at_ = begin;
    const std::string_view name = *scan_.type_names.insert(identifier()).first;
    if (!lower) last_names_.emplace(written, name);
    return name;
  }

  std::size_t integer() {
    std::size_t value = 0;
    std::size_t digits = 0;
    while (is_digit(peek())) {
      value = value * 10 + static_cast<std::size_t>(peek() - '0');
      // Tested after each digit, so a long run of digits is refused before it can grow further,
      // and the result fits the 32-bit int that callers cast it to.
      if (value > 2'000'000'000) syntax("an instance number is too large");
      ++at_;
      ++digits;
    }
    if (digits == 0) syntax("expected an instance number after '#'");
    return value;
  }

  // A parenthesised argument list, with every reference it holds collected.
  // Answers how many arguments the outer list holds.
  // `longest_list_` keeps the most commas seen in one list, inner lists included.
  std::size_t read_arguments(std::vector<int>& references) {
    // Expects the cursor on the opening '(' and leaves it after the matching ')'. References are
    // appended, never cleared, so the caller notes the size beforehand to know which are new. For
    // (#1,(2,3),$) the outer list has two commas and the answer is 3; the inner list has one, so
    // `longest_list_` becomes 2.
    if (peek() != '(') syntax("expected '('");
    int depth = 0;
    // Commas of each open list, innermost last.
    std::size_t open_commas[MAX_LIST_NESTING + 1] = {};
    bool anything = false;
    longest_list_ = 0;
    while (true) {
      if (at_ >= text_.size()) syntax("the file ends inside an argument list");
      const char c = text_[at_];
      // Tells an empty list from a list of one, as neither has a comma: () answers 0 and ($)
      // answers 1. An inner list counts as something, so (()) answers 1.
      if (depth == 1 && c != ')' && c != ',' && !is_space(c)) anything = true;
      if (c == '(') {
        // The depth is tested before it is used as an index. Lists are numbered from 1, which is
        // why the array has one place more than the limit.
        if (++depth > MAX_LIST_NESTING) {
          syntax("lists are nested more than " + std::to_string(MAX_LIST_NESTING) + " levels deep");
        }
        open_commas[depth] = 0;
        ++at_;
      } else if (c == ')') {
        ++at_;
        longest_list_ = std::max(longest_list_, open_commas[depth]);
        // Closing the outer list ends the read, and the commas at level 1 give the count.
        if (--depth == 0) return anything || open_commas[1] > 0 ? open_commas[1] + 1 : 0;
      } else if (c == ',') {
        ++open_commas[depth];
        ++at_;
      } else if (c == '\'') {
        read_string();
      } else if (c == '"') {
        ++at_;
        while (at_ < text_.size() && is_xdigit(text_[at_])) ++at_;
        if (peek() != '"') syntax("a binary value is not closed");
        ++at_;
      } else if (c == '#') {
        ++at_;
        references.push_back(static_cast<int>(integer()));
      } else if (c == ';') {
        // A ';' within quotes is consumed by read_string(), so one met here means the instance
        // ended early. Stopping now reports the damage close to where it is.
        syntax("';' inside an argument list (a string or list is not closed)");
      } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
        skip_blank();
      } else if (is_space(c)) {
        advance();
      } else if (c == '$' || c == '*') {
        ++at_;
      } else if (c == '.' && is_alpha(next())) {
        read_enumeration();
      } else if (is_digit(c) || c == '+' || c == '-' || c == '.') {
        read_number();
      } else if (is_alpha(c)) {
        read_typed_name();
      } else {
        syntax("unexpected character " + core::quoted(std::string(1, c)));
      }
    }
  }

  char next() const { return at_ + 1 < text_.size() ? text_[at_ + 1] : '\0'; }

  void read_enumeration() {
    const std::size_t close = text_.find('.', at_ + 1);
    const std::size_t end = std::find_if(text_.begin() + static_cast<std::ptrdiff_t>(at_) + 1, text_.end(),
                                         [](char c) { return !is_alnum(c) && c != '_'; }) -
                            text_.begin();
    // The next dot must also be the first character that cannot belong to the word. In .T,1.5 the
    // word stops at the comma but the next dot is the one in 1.5, so the enumeration counts as
    // unclosed.
    if (close == std::string_view::npos || close != static_cast<std::size_t>(end)) {
      syntax("an enumeration such as .ELEMENT. is not closed with '.'");
    }
    at_ = close + 1;
  }

  // A number, refused unless it reads whole and, when real, is finite.
  void read_number() {
    // Gathers every character a number could contain and lets from_chars judge the whole token, so
    // 1-2 is taken as one token and refused because parsing stops at the second sign.
    const std::size_t begin = at_;
    bool real = false;
    bool digits = false;
    for (; at_ < text_.size(); ++at_) {
      const char c = text_[at_];
      if (c >= '0' && c <= '9') {
        digits = true;
      } else if (c == '.' || c == 'e' || c == 'E') {
        real = true;
      } else if (c != '+' && c != '-') {
        break;
      }
    }
    // A lone sign before a letter is a spelling such as -INF, which deserves a message naming the
    // whole word and not just the sign.
    if (at_ - begin == 1 && (text_[begin] == '+' || text_[begin] == '-') && is_alpha(peek())) {
      read_word_value(begin);
    }
    const std::string_view token = text_.substr(begin, at_ - begin);
    // from_chars takes no leading '+'; a sign after it is no number.
    const std::size_t from = token.front() == '+' && (token.size() == 1 || (token[1] != '+' && token[1] != '-'));
    double value = 0.0;
    // from_chars reports 1E400 and 1E-400 alike as out of range, so strtod settles which it was:
    // the first gives infinity and is refused, the second a value at or near zero and is accepted.
    const auto [end, error] = std::from_chars(token.data() + from, token.data() + token.size(), value);
    if (end != token.data() + token.size() || (error != std::errc() && error != std::errc::result_out_of_range) ||
        (!real && !digits)) {
      syntax(core::quoted(std::string(token)) + " is not a number");
    }
    // Out of range is an overflow to infinity or an underflow towards zero; only the first is refused.
    if (real && error == std::errc::result_out_of_range &&
        !std::isfinite(std::strtod(std::string(token).c_str(), nullptr))) {
      syntax("the real " + std::string(token) + " is beyond the range of a real number");
    }
  }

  // An unquoted word is only ever the type of a typed value, as IFCLABEL('x').
  void read_typed_name() {
    const std::size_t begin = at_;
    word_at(begin);
    skip_blank();
    // When a '(' follows, it is left for read_arguments() to open as an inner list, so
    // IFCLABEL('x') counts as one argument of the list around it.
    if (peek() != '(') read_word_value(begin);
  }

  // Rereads from `begin`, wherever the cursor stands now, and allows one leading sign.
  std::string word_at(std::size_t begin) {
    at_ = begin;
    if (text_[at_] == '+' || text_[at_] == '-') ++at_;
    while (at_ < text_.size() && (is_alnum(text_[at_]) || text_[at_] == '_')) ++at_;
    return std::string(text_.substr(begin, at_ - begin));
  }

  // A word where a value stands: a spelt-out non-finite real, or no value at all.
  [[noreturn]] void read_word_value(std::size_t begin) {
    // Callers come here only with a letter at `begin`, or a sign followed by one, so the word is
    // not empty and front() is valid.
    const std::string word = word_at(begin);
    const std::string upper = core::ascii_upper(word.front() == '+' || word.front() == '-' ? word.substr(1) : word);
    if (upper == "NAN" || upper == "INF" || upper == "INFINITY") {
      syntax("the real " + word + " is not a finite number");
    }
    syntax(core::quoted(word) +
           " is not a value (a value is a number, a string, a reference such as #12, an enumeration such as .T., "
           "$ or *)");
  }

  void read_string() {
    const std::size_t opened = line_;
    ++at_;
    while (true) {
      // Jumps from apostrophe to apostrophe. In 'it''s' the second one is followed by a third, so
      // both are skipped and the search goes on to the last. Newlines are counted for each stretch
      // in turn, which keeps `line_` right for strings over several lines.
      const std::size_t close = text_.find('\'', at_);
      if (close == std::string_view::npos) {
        line_ = opened;
        syntax("a string is opened and never closed");
      }
      line_ += static_cast<std::size_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(at_),
                                                   text_.begin() + static_cast<std::ptrdiff_t>(close), '\n'));
      at_ = close + 1;
      if (peek() == '\'') {
        ++at_;  // '' stands for one apostrophe
        continue;
      }
      return;
    }
  }

  void read_data() {
    while (true) {
      skip_blank();
      if (keyword("ENDSEC")) return;
      if (at_ >= text_.size()) syntax("the DATA section never ends");
      if (peek() != '#') syntax("expected an instance such as #12= IFCWALL(...); or ENDSEC;");
      StepInstance instance;
      // `begin` is the offset of the '#' and `end` the one just past the ';', so the two enclose
      // the instance as written.
      instance.begin = at_;
      ++at_;
      instance.line = line_;
      instance.id = static_cast<int>(integer());
      skip_blank();
      if (peek() != '=') syntax("expected '=' after #" + std::to_string(instance.id));
      ++at_;
      skip_blank();
      std::vector<int>& references = scan_.reference_ids;
      const std::size_t first = references.size();
      if (peek() == '(') {
        // No type is set on this branch; the message for a long list relies on the empty type to
        // say "a complex instance".
        read_arguments(references);  // a complex instance: a list of partial ones
      } else {
        instance.type = entity_name();
        if (instance.type.empty()) syntax("expected an entity name after #" + std::to_string(instance.id) + "=");
        skip_blank();
        instance.arguments = read_arguments(references);
      }
      const std::size_t named = references.size() - first;
      // Kept as start and count because `reference_ids` still grows and may move its buffer, which
      // would leave a span dangling. With 40 references read before and 3 in this instance the
      // entry is (40, 3). Entries run parallel to `instances`, so each instance must add exactly
      // one.
      reference_spans_.emplace_back(first, named);
      // The references of an outline are its points, so their number is the size of the outline.
      // The comparison works however the file spells the name, because entity_name() returns upper
      // case.
      if ((instance.type == "IFCPOLYLOOP" || instance.type == "IFCPOLYLINE") && named > MAX_OUTLINE_POINTS) {
        fail("cannot be read safely: #" + std::to_string(instance.id) + " (line " + std::to_string(instance.line) +
             ") is an outline of " + core::grouped(static_cast<double>(named), 0) +
             " points, and outlines of more than " + core::grouped(static_cast<double>(MAX_OUTLINE_POINTS), 0) +
             " points take the geometry kernel too long to triangulate. Simplify that element's geometry and "
             "export the model again.");
      }
      // Commas are one fewer than items, so >= refuses the first list above the limit: were the
      // limit 4, five items with 4 commas would fail and four items with 3 would pass.
      if (longest_list_ >= MAX_LIST_ITEMS) {
        refuse_long_list("#" + std::to_string(instance.id) + " (line " + std::to_string(instance.line) + ", " +
                         (instance.type.empty() ? std::string("a complex instance") : std::string(instance.type)) +
                         ")");
      }
      skip_blank();
      if (peek() != ';') syntax("expected ';' to end #" + std::to_string(instance.id));
      ++at_;
      instance.end = at_;
      // The index stores the position the instance is about to take, so the push_back below must
      // follow before anything else is added. On a duplicate id emplace keeps the earlier entry,
      // whose line the message then gives.
      const auto [it, fresh] = scan_.index_of.emplace(instance.id, scan_.instances.size());
      if (!fresh) {
        fail("cannot be read whole: #" + std::to_string(instance.id) + " is defined twice (lines " +
             std::to_string(scan_.instances[it->second].line) + " and " + std::to_string(instance.line) +
             "). The file is damaged; export the model again.");
      }
      scan_.instances.push_back(instance);
    }
  }

  // Takes positions in `instances` and prints the ids found there.
  std::string chain_text(const std::vector<std::size_t>& chain) const {
    std::string text;
    for (const std::size_t i : chain) text += (text.empty() ? "#" : " -> #") + std::to_string(scan_.instances[i].id);
    return text;
  }

  // Every reference resolves; no loop; no chain deeper than the limit. Iterative, so
  // a hostile file cannot overflow the stack here.
  void check_references() {
    const std::size_t n = scan_.instances.size();
    std::vector<std::size_t>& positions = scan_.reference_targets;
    // Sized in full before any span is made, so the buffer does not move afterwards. `references`
    // and `targets` of an instance match entry by entry: an id and the position of the instance
    // bearing it.
    positions.resize(scan_.reference_ids.size());
    for (std::size_t i = 0; i < n; ++i) {
      StepInstance& instance = scan_.instances[i];
      const auto [first, count] = reference_spans_[i];
      instance.references = std::span<const int>(scan_.reference_ids).subspan(first, count);
      instance.targets = std::span<const std::size_t>(positions).subspan(first, count);
      for (std::size_t k = first; k < first + count; ++k) {
        const int ref = scan_.reference_ids[k];
        const auto it = scan_.index_of.find(ref);
        if (it == scan_.index_of.end()) {
          fail("cannot be read whole: #" + std::to_string(instance.id) + " (line " + std::to_string(instance.line) +
               ") refers to #" + std::to_string(ref) +
               ", which is not in the file. The file is damaged; export the "
               "model again.");
        }
        positions[k] = it->second;
      }
    }
    const auto targets = [&](std::size_t i) { return scan_.instances[i].targets; };
    // NEW is not yet visited, OPEN is on the current path, DONE has its final depth. A DONE
    // instance is not walked again, so one shared by many others costs a single visit.
    enum : unsigned char { NEW, OPEN, DONE };
    std::vector<unsigned char> state(n, NEW);
    std::vector<int> depth(n, 0);
    struct Frame {
      std::size_t node;
      std::size_t next;
    };
    std::vector<Frame> stack;
    for (std::size_t root = 0; root < n; ++root) {
      if (state[root] != NEW) continue;
      stack.push_back({root, 0});
      state[root] = OPEN;
      while (!stack.empty()) {
        // push_back below may move the stack and leave `top` dangling, so `next` is advanced
        // before the push and `top` is not used after it.
        Frame& top = stack.back();
        if (top.next < targets(top.node).size()) {
          const std::size_t child = targets(top.node)[top.next++];
          // An OPEN child is an ancestor on the path or the instance itself, so following it would
          // come back round.
          if (state[child] == OPEN) report_loop(stack, child);
          if (state[child] == NEW) {
            state[child] = OPEN;
            stack.push_back({child, 0});
            // Stops a long chain during the descent, before the stack grows any further.
            if (stack.size() > static_cast<std::size_t>(MAX_REFERENCE_DEPTH)) {
              fail("cannot be read safely: references from #" + std::to_string(scan_.instances[stack[0].node].id) +
                   " nest more than " + std::to_string(MAX_REFERENCE_DEPTH) + " levels deep.");
            }
          }
        } else {
          // All targets are DONE by now, so their depths are final. An instance without references
          // gets 0.
          int deepest = 0;
          for (const std::size_t child : targets(top.node)) deepest = std::max(deepest, depth[child] + 1);
          depth[top.node] = deepest;
          // Needed besides the test on the stack, because a walk stops at DONE instances. If #2
          // refers to #1 and #3 to #2, in file order, each walk has a stack of one, yet the depths
          // come out as 0, 1 and 2.
          if (deepest > MAX_REFERENCE_DEPTH) {
            fail("cannot be read safely: references from #" + std::to_string(scan_.instances[top.node].id) +
                 " nest more than " + std::to_string(MAX_REFERENCE_DEPTH) + " levels deep.");
          }
          state[top.node] = DONE;
          stack.pop_back();
        }
      }
    }
  }

  // A template because Frame is local to check_references() and cannot be named here.
  template <typename Stack>
  [[noreturn]] void report_loop(const Stack& stack, std::size_t back_to) const {
    std::vector<std::size_t> chain;
    bool in_loop = false;
    for (const auto& frame : stack) {
      // Frames before `back_to` only led to the loop and are left out. With #1, #4, #7 on the
      // stack and #7 referring to #4, the chain reads #4 -> #7 -> #4.
      if (frame.node == back_to) in_loop = true;
      if (in_loop) chain.push_back(frame.node);
    }
    chain.push_back(back_to);
    const bool placements = std::all_of(chain.begin(), chain.end(),
                                        [&](std::size_t i) { return scan_.instances[i].type == "IFCLOCALPLACEMENT"; });
    fail(std::string("cannot be read whole: ") + (placements ? "the placement chain loops: " : "references loop: ") +
         chain_text(chain) + ". The file is damaged; export the model again.");
  }

  std::string_view text_;
  // A reference, so the string passed in must outlive the Scanner.
  const std::string& shown_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  std::size_t longest_list_ = 0;  // commas of the longest list of the last argument list read
  StepScan scan_;
  // Of each instance, where its references start in `reference_ids` and how many.
  std::vector<std::pair<std::size_t, std::size_t>> reference_spans_;
  // Entity names as written, when written in upper case, to the name kept.
  std::unordered_map<std::string_view, std::string_view> last_names_;
};

}  // namespace

// Builds a fresh Scanner for each call, as run() gives its result away.
StepScan scan_step(std::string_view text, const std::string& shown) { return Scanner(text, shown).run(); }

}  // namespace quembra::ingest
