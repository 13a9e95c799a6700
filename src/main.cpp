#include "cli.hpp"

int main(int argc, char** argv) { return quembra::main_entry(argc, argv); }
