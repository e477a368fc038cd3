// Splitting the text of description-file lines and tool output into tokens.
#pragma once

#include <string_view>

// Splits like strtok (runs of separators count as one) without its hidden state. `rest`
// moves past the token and the single separator that ended it; false when no token is left.
bool TXTNextToken(std::string_view& rest, std::string_view seps, std::string_view& token);
