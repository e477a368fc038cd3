// Text from outside (a maze file's name, a fault, a message) made safe to stand in SVG or
// HTML, as element text or a quoted attribute.
#pragma once

#include <string>
#include <string_view>

namespace sim {

// &, <, >, " and ' as entities; control characters other than tab dropped.
std::string escapedMarkup(std::string_view text);

}  // namespace sim
