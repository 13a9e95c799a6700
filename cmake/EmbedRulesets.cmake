# cmake -DFOLDER=<rulesets folder> -DOUTPUT=<file.cpp> -P EmbedRulesets.cmake
# Writes a C++ source holding every <name>.yaml of FOLDER as bytes, looked up by name.
file(GLOB files ${FOLDER}/*.yaml)
list(SORT files)
set(arrays "")
set(lookups "")
foreach(file ${files})
  get_filename_component(name ${file} NAME_WE)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char ${name}_bytes[] = {${bytes}0x00};\n")
  string(APPEND lookups "  if (name == \"${name}\") return {reinterpret_cast<const char*>(${name}_bytes), ${size}};\n")
endforeach()
set(text "// Generated from the built-in ruleset files; do not edit.
#include \"rules/ruleset.hpp\"

namespace quembra::rules {
namespace {
${arrays}}  // namespace

std::string_view builtin_ruleset_text(std::string_view name) {
${lookups}  return {};
}

}  // namespace quembra::rules
")
file(WRITE ${OUTPUT} "${text}")
