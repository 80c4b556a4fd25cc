#pragma once
// Diagnostics for the developer and the user's support: one line each to
// standard error, and to a test's sink when one is installed.
#include <functional>
#include <string>

namespace logs {

void Write(const std::string& line);
// Tests capture the lines; nullptr restores standard error.
void SetSink(std::function<void(const std::string&)> sink);

}  // namespace logs
