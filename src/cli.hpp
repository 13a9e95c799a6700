#pragma once

namespace quembra {

// The process entry: chooses the command line or the window and dispatches.
int main_entry(int argc, char** argv);

}  // namespace quembra
