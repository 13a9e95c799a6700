#include "ingest/step_scan.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/text.hpp"
#include "ingest/errors.hpp"

namespace quembra::ingest {

namespace {

constexpr std::string_view START = "ISO-10303-21;";
constexpr std::string_view END = "END-ISO-10303-21;";

class Scanner {
 public:
  Scanner(std::string_view text, const std::string& shown) : text_(text), shown_(shown) {}

  StepScan run() {
    if (text_.empty()) fail("is empty. Export the model again.");
    skip_blank();
    if (text_.substr(at_, START.size()) != START) {
      fail("is not an IFC file: a STEP file starts with ISO-10303-21; and this one starts with " +
           core::quoted(text_.substr(at_, 20)) + ".");
    }
    check_ending();
    at_ += START.size();
    read_header();
    while (true) {
      skip_blank();
      if (keyword("DATA")) {
        read_data();
      } else if (keyword(END)) {
        break;
      } else {
        syntax("expected DATA; or END-ISO-10303-21;");
      }
    }
    check_references();
    return std::move(scan_);
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw IfcFileError(shown_ + " " + what); }

  [[noreturn]] void syntax(const std::string& what) const {
    fail("cannot be read whole: line " + std::to_string(line_) + ": " + what +
         ". The file is damaged; export the model again.");
  }

  // The end is checked before anything else: a file cut short is the commonest damage.
  void check_ending() const {
    std::size_t end = text_.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(text_[end - 1]))) --end;
    if (end < END.size() || text_.substr(end - END.size(), END.size()) != END) {
      const auto lines = std::count(text_.begin(), text_.end(), '\n') + 1;
      fail("is cut short: it does not end with END-ISO-10303-21; (it stops after " + std::to_string(text_.size()) +
           " bytes, in line " + std::to_string(lines) + "). Export the model again.");
    }
  }

  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  void advance() {
    if (text_[at_] == '\n') ++line_;
    ++at_;
  }

  // Whitespace and comments.
  void skip_blank() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (std::isspace(static_cast<unsigned char>(c))) {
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
    if (text_.substr(at_, word.size()) != word) return false;
    const std::size_t save = at_;
    at_ += word.size();
    if (word.back() != ';') {
      skip_blank();
      if (peek() != ';') {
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
      std::vector<int> ignored;
      skip_blank();
      const std::size_t line = line_;
      read_arguments(ignored);
      if (longest_list_ >= MAX_LIST_ITEMS)
        refuse_long_list("the header's " + name + " (line " + std::to_string(line) + ")");
      skip_blank();
      if (peek() != ';') syntax("expected ';' after " + name);
      ++at_;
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
    fail("cannot be read safely: " + what + " holds a list of " +
         core::grouped(static_cast<double>(longest_list_ + 1), 0) + " items, and lists of more than " +
         core::grouped(static_cast<double>(MAX_LIST_ITEMS), 0) +
         " items cost the IFC library minutes and gigabytes. Simplify that element or export the model again in "
         "parts.");
  }

  std::string identifier() {
    std::string name;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') {
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ++at_;
      } else {
        break;
      }
    }
    return name;
  }

  std::size_t integer() {
    std::size_t value = 0;
    std::size_t digits = 0;
    while (std::isdigit(static_cast<unsigned char>(peek()))) {
      value = value * 10 + static_cast<std::size_t>(peek() - '0');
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
    if (peek() != '(') syntax("expected '('");
    int depth = 0;
    // Commas of each open list, innermost last.
    std::size_t open_commas[MAX_LIST_NESTING + 1] = {};
    bool anything = false;
    longest_list_ = 0;
    while (true) {
      if (at_ >= text_.size()) syntax("the file ends inside an argument list");
      const char c = text_[at_];
      if (depth == 1 && c != ')' && c != ',' && !std::isspace(static_cast<unsigned char>(c))) anything = true;
      if (c == '(') {
        if (++depth > MAX_LIST_NESTING) {
          syntax("lists are nested more than " + std::to_string(MAX_LIST_NESTING) + " levels deep");
        }
        open_commas[depth] = 0;
        ++at_;
      } else if (c == ')') {
        ++at_;
        longest_list_ = std::max(longest_list_, open_commas[depth]);
        if (--depth == 0) return anything || open_commas[1] > 0 ? open_commas[1] + 1 : 0;
      } else if (c == ',') {
        ++open_commas[depth];
        ++at_;
      } else if (c == '\'') {
        read_string();
      } else if (c == '"') {
        ++at_;
        while (at_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
        if (peek() != '"') syntax("a binary value is not closed");
        ++at_;
      } else if (c == '#') {
        ++at_;
        references.push_back(static_cast<int>(integer()));
      } else if (c == ';') {
        syntax("';' inside an argument list (a string or list is not closed)");
      } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
        skip_blank();
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        advance();
      } else if (c == '$' || c == '*') {
        ++at_;
      } else if (c == '.' && std::isalpha(static_cast<unsigned char>(next()))) {
        read_enumeration();
      } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.') {
        read_number();
      } else if (std::isalpha(static_cast<unsigned char>(c))) {
        read_typed_name();
      } else {
        syntax("unexpected character " + core::quoted(std::string(1, c)));
      }
    }
  }

  char next() const { return at_ + 1 < text_.size() ? text_[at_ + 1] : '\0'; }

  void read_enumeration() {
    const std::size_t close = text_.find('.', at_ + 1);
    const std::size_t end = std::find_if(
                                text_.begin() + static_cast<std::ptrdiff_t>(at_) + 1, text_.end(),
                                [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '_'; }) -
                            text_.begin();
    if (close == std::string_view::npos || close != static_cast<std::size_t>(end)) {
      syntax("an enumeration such as .ELEMENT. is not closed with '.'");
    }
    at_ = close + 1;
  }

  // A number, refused unless it reads whole and, when real, is finite.
  void read_number() {
    const std::size_t begin = at_;
    while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) ||
                                  std::string_view(".eE+-").find(text_[at_]) != std::string_view::npos)) {
      ++at_;
    }
    if (at_ - begin == 1 && (text_[begin] == '+' || text_[begin] == '-') &&
        std::isalpha(static_cast<unsigned char>(peek()))) {
      read_word_value(begin);
    }
    const std::string token(text_.substr(begin, at_ - begin));
    const bool real = token.find_first_of(".eE") != std::string::npos;
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    if (end != token.c_str() + token.size() || (!real && token.find_first_of("0123456789") == std::string::npos)) {
      syntax(core::quoted(token) + " is not a number");
    }
    if (real && !std::isfinite(value)) {
      syntax("the real " + token + " is beyond the range of a real number");
    }
  }

  // An unquoted word is only ever the type of a typed value, as IFCLABEL('x').
  void read_typed_name() {
    const std::size_t begin = at_;
    word_at(begin);
    skip_blank();
    if (peek() != '(') read_word_value(begin);
  }

  std::string word_at(std::size_t begin) {
    at_ = begin;
    if (text_[at_] == '+' || text_[at_] == '-') ++at_;
    while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) ++at_;
    return std::string(text_.substr(begin, at_ - begin));
  }

  // A word where a value stands: a spelt-out non-finite real, or no value at all.
  [[noreturn]] void read_word_value(std::size_t begin) {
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
      instance.begin = at_;
      ++at_;
      instance.line = line_;
      instance.id = static_cast<int>(integer());
      skip_blank();
      if (peek() != '=') syntax("expected '=' after #" + std::to_string(instance.id));
      ++at_;
      skip_blank();
      std::vector<int> references;
      if (peek() == '(') {
        read_arguments(references);  // a complex instance: a list of partial ones
      } else {
        instance.type = identifier();
        if (instance.type.empty()) syntax("expected an entity name after #" + std::to_string(instance.id) + "=");
        skip_blank();
        instance.arguments = read_arguments(references);
      }
      instance.references = std::move(references);
      if ((instance.type == "IFCPOLYLOOP" || instance.type == "IFCPOLYLINE") &&
          instance.references.size() > MAX_OUTLINE_POINTS) {
        fail("cannot be read safely: #" + std::to_string(instance.id) + " (line " + std::to_string(instance.line) +
             ") is an outline of " + core::grouped(static_cast<double>(instance.references.size()), 0) +
             " points, and outlines of more than " + core::grouped(static_cast<double>(MAX_OUTLINE_POINTS), 0) +
             " points take the geometry kernel too long to triangulate. Simplify that element's geometry and "
             "export the model again.");
      }
      if (longest_list_ >= MAX_LIST_ITEMS) {
        refuse_long_list("#" + std::to_string(instance.id) + " (line " + std::to_string(instance.line) + ", " +
                         (instance.type.empty() ? std::string("a complex instance") : instance.type) + ")");
      }
      skip_blank();
      if (peek() != ';') syntax("expected ';' to end #" + std::to_string(instance.id));
      ++at_;
      instance.end = at_;
      const auto [it, fresh] = scan_.index_of.emplace(instance.id, scan_.instances.size());
      if (!fresh) {
        fail("cannot be read whole: #" + std::to_string(instance.id) + " is defined twice (lines " +
             std::to_string(scan_.instances[it->second].line) + " and " + std::to_string(instance.line) +
             "). The file is damaged; export the model again.");
      }
      scan_.instances.push_back(std::move(instance));
    }
  }

  std::string chain_text(const std::vector<std::size_t>& chain) const {
    std::string text;
    for (const std::size_t i : chain) text += (text.empty() ? "#" : " -> #") + std::to_string(scan_.instances[i].id);
    return text;
  }

  // Every reference resolves; no loop; no chain deeper than the limit. Iterative, so
  // a hostile file cannot overflow the stack here.
  void check_references() {
    const std::size_t n = scan_.instances.size();
    std::vector<std::vector<std::size_t>> targets(n);
    for (std::size_t i = 0; i < n; ++i) {
      for (const int ref : scan_.instances[i].references) {
        const auto it = scan_.index_of.find(ref);
        if (it == scan_.index_of.end()) {
          fail("cannot be read whole: #" + std::to_string(scan_.instances[i].id) + " (line " +
               std::to_string(scan_.instances[i].line) + ") refers to #" + std::to_string(ref) +
               ", which is not in the file. The file is damaged; export the model again.");
        }
        targets[i].push_back(it->second);
      }
    }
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
        Frame& top = stack.back();
        if (top.next < targets[top.node].size()) {
          const std::size_t child = targets[top.node][top.next++];
          if (state[child] == OPEN) report_loop(stack, child);
          if (state[child] == NEW) {
            state[child] = OPEN;
            stack.push_back({child, 0});
            if (stack.size() > static_cast<std::size_t>(MAX_REFERENCE_DEPTH)) {
              fail("cannot be read safely: references from #" + std::to_string(scan_.instances[stack[0].node].id) +
                   " nest more than " + std::to_string(MAX_REFERENCE_DEPTH) + " levels deep.");
            }
          }
        } else {
          int deepest = 0;
          for (const std::size_t child : targets[top.node]) deepest = std::max(deepest, depth[child] + 1);
          depth[top.node] = deepest;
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

  template <typename Stack>
  [[noreturn]] void report_loop(const Stack& stack, std::size_t back_to) const {
    std::vector<std::size_t> chain;
    bool in_loop = false;
    for (const auto& frame : stack) {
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
  const std::string& shown_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  std::size_t longest_list_ = 0;  // commas of the longest list of the last argument list read
  StepScan scan_;
};

}  // namespace

StepScan scan_step(std::string_view text, const std::string& shown) { return Scanner(text, shown).run(); }

}  // namespace quembra::ingest
