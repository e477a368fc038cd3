/*
 * Cuts one token per call off the front of a view, copying no text.
 */
#include "robot/text_tokens.h"

bool TXTNextToken(std::string_view& rest, std::string_view seps, std::string_view& token) {
  const size_t start = rest.find_first_not_of(seps);
  if (start == std::string_view::npos) {
    rest = {};
    return false;
  }
  const size_t end = rest.find_first_of(seps, start);
  token = rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  // Of "a::b" split at ':', ":b" is left; the next call skips that colon.
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return true;
}
