#pragma once
// The program's string table file (strings.tsv): one id<TAB>text line per
// string, text in UTF-8 with \n, \r and \t escaped; '#' lines are comments.
#include <map>
#include <string>
#include <string_view>

#include "platform/core/types.h"

namespace strtab {

// Undoes the file's backslash escapes; any other escaped byte stands for itself.
std::string Unescape(std::string_view s);

// The strings of a whole file, in code page 932. A line whose id is not a
// number is logged and passed over.
std::map<UINT, std::string> Parse(std::string_view data);

}  // namespace strtab
