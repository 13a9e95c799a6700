// A child's output cut into lines as it arrives. Lines end at LF, CR LF or a lone
// CR (progress bars redraw with CR), and a CR ending one read with the LF starting
// the next is still one line end, whatever the pipe's chunking.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quembra::app {

class LineSplitter {
 public:
  using Emit = std::function<void(const std::string&)>;

  // Hands every line `bytes` completes to `emit`, without its line end, decoded
  // whole as UTF-8 with bad bytes replaced.
  void feed(std::string_view bytes, const Emit& emit);
  // At the end of the output: the last line, when it has no line end.
  void finish(const Emit& emit);

 private:
  std::string pending_;
  bool after_cr_ = false;
};

}  // namespace quembra::app
