/*
 * Collects check results as rows and lays them out as plain text in columns. The four verdict
 * methods all go through add(), which stamps a row with the section set last, so section() has to
 * be called before the rows it heads. Rows stay in the order they were added, and text() relies on
 * that to print a heading wherever the section changes. Messages are wrapped by words, so their
 * own spacing and line breaks are not kept.
 */
#include "tools/robot_check/check_table.h"

#include <algorithm>
#include <sstream>

namespace robot_check {

namespace {

constexpr int kVerdictWidth = 6;
constexpr int kPartWidth = 26;
constexpr int kMinTextWidth = 30;

// Words of `text` in lines of at most `width` characters; a longer word stands alone.
std::vector<std::string> wrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) {
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Text already at or over the width comes back unpadded; the max keeps a negative difference from
// turning into a huge size_t.
std::string padded(const std::string& text, int width) {
  return text +
         std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(text.size()))), ' ');
}

}  // namespace

const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Ok:
      return "ok";
    case Verdict::Fail:
      return "FAIL";
    case Verdict::Note:
      return "note";
    case Verdict::Skipped:
      return "--";
  }
  return "?";
}

void CheckTable::ok(std::string part, std::string found) {
  add(std::move(part), Verdict::Ok, std::move(found), {});
}

void CheckTable::fail(std::string part, std::string found, std::string fix) {
  add(std::move(part), Verdict::Fail, std::move(found), std::move(fix));
}

void CheckTable::note(std::string part, std::string found, std::string fix) {
  add(std::move(part), Verdict::Note, std::move(found), std::move(fix));
}

void CheckTable::skip(std::string part, std::string why) {
  add(std::move(part), Verdict::Skipped, std::move(why), {});
}

void CheckTable::add(std::string part, Verdict verdict, std::string found, std::string fix) {
  rows_.push_back({section_, std::move(part), verdict, std::move(found), std::move(fix)});
}

// The pointer goes into rows_, so adding another row may leave it dangling.
const CheckRow* CheckTable::find(std::string_view part) const {
  for (const CheckRow& row : rows_) {
    if (row.part == part) return &row;
  }
  return nullptr;
}

bool CheckTable::anyFailed() const {
  return std::any_of(rows_.begin(), rows_.end(),
                     [](const CheckRow& r) { return r.verdict == Verdict::Fail; });
}

std::string CheckTable::text(int width) const {
  // At width 100 the found column gets 100 - 6 - 26 = 68 characters and the fix 100 - 6 - 5 = 89,
  // the 5 being the length of "fix: ".
  const int found_width = std::max(kMinTextWidth, width - kVerdictWidth - kPartWidth);
  const int fix_width = std::max(kMinTextWidth, width - kVerdictWidth - 5);
  std::string out;
  const std::string* heading = nullptr;
  for (const CheckRow& row : rows_) {
    // Only the previous row's section is compared, so a section taken up again later gets its
    // heading a second time.
    if (heading == nullptr || *heading != row.section) {
      out += (heading == nullptr ? "" : "\n") + row.section + "\n";
      heading = &row.section;
    }
    // One character less than the column leaves a gap before the found text.
    const std::vector<std::string> parts = wrap(row.part, kPartWidth - 1);
    const std::vector<std::string> found = wrap(row.found, found_width);
    const size_t lines = std::max(parts.size(), found.size());
    for (size_t i = 0; i < lines; ++i) {
      std::string line = padded(i == 0 ? verdictName(row.verdict) : "", kVerdictWidth);
      line += padded(i < parts.size() ? parts[i] : "", kPartWidth);
      if (i < found.size()) line += found[i];
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
    }
    const std::vector<std::string> fix = wrap(row.fix, fix_width);
    for (size_t i = 0; i < fix.size(); ++i) {
      out += std::string(kVerdictWidth, ' ') + (i == 0 ? "fix: " : "     ") + fix[i] + "\n";
    }
  }
  return out;
}

}  // namespace robot_check
