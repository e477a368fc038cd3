/*
 * Copies text character by character, with entities in place of those that have a meaning in
 * markup.
 */
#include "sim/report/markup.h"

namespace sim {

std::string escapedMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Where char is signed, bytes from 0x80 up would compare as negative without the cast and
        // be dropped, breaking UTF-8 text.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

}  // namespace sim
