// The check's findings as a table: one row a part, what was found, and the fix where the
// part is not as the program needs it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace robot_check {

enum class Verdict {
  Ok,       // as the program needs it
  Fail,     // not: the row says how to mend it
  Note,     // a finding that is neither (which robot was taken, a figure for information)
  Skipped,  // not checked, because something it needs is missing
};

struct CheckRow {
  std::string section;
  std::string part;
  Verdict verdict = Verdict::Ok;
  std::string found;
  std::string fix;
};

class CheckTable {
 public:
  // Rows added from here on belong to `section`.
  void section(std::string name) { section_ = std::move(name); }

  void ok(std::string part, std::string found);
  void fail(std::string part, std::string found, std::string fix);
  void note(std::string part, std::string found, std::string fix = {});
  void skip(std::string part, std::string why);

  const std::vector<CheckRow>& rows() const { return rows_; }
  // The first row of that part, or null.
  const CheckRow* find(std::string_view part) const;
  bool anyFailed() const;

  // The table as text no wider than `width` columns: a heading a section, then per row the
  // verdict, the part and what was found, with the fix on the lines below.
  std::string text(int width = 100) const;

 private:
  void add(std::string part, Verdict verdict, std::string found, std::string fix);

  std::string section_;
  std::vector<CheckRow> rows_;
};

const char* verdictName(Verdict verdict);

}  // namespace robot_check
