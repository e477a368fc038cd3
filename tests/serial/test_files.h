// Small file helpers of the tests: a private scratch directory and whole-file writes.
#pragma once

#include <string>

namespace test_files {

// A fresh directory under the system's temporary folder, removed at process exit.
std::string scratchDir();

void write(const std::string& path, const std::string& text, bool executable = false);
std::string read(const std::string& path);

// Single-quoted for the shell.
std::string shellQuote(const std::string& text);

}  // namespace test_files
