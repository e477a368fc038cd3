/*
 * Splits the output into finished lines and walks them once, using the section labels as switches.
 * When a line ends in a label, the matching reader takes over from the next line, fills its part
 * of the report and returns the index where the walk resumes. The readers skip lines whose shape
 * does not fit their section and look for an empty line as its close. The has_ flags therefore
 * record that a label appeared, and the complete flags that the section was closed. The lines are
 * views into the caller's text, which must outlive the parse; the report itself holds copies of
 * the numbers.
 */
#include "sim/report/program_report.h"

#include <charconv>
#include <optional>

namespace sim {

namespace {

// The complete lines of the output, newline removed; an unfinished last line is left out,
// since a report cut short mid-line cannot be trusted.
std::vector<std::string_view> completeLines(std::string_view output) {
  std::vector<std::string_view> lines;
  size_t from = 0;
  for (size_t nl = output.find('\n'); nl != std::string_view::npos; nl = output.find('\n', from)) {
    lines.push_back(output.substr(from, nl - from));
    from = nl + 1;
  }
  return lines;
}

// Integers each followed by `sep` ("1\t-1\t"); nullopt for any other shape.
std::optional<std::vector<int>> parseTerminatedInts(std::string_view line, char sep) {
  // An empty line yields an empty list, not nullopt, so callers that need values must test for it.
  // "1\t-1\t" gives {1, -1}.
  std::vector<int> values;
  const char* p = line.data();
  const char* end = line.data() + line.size();
  while (p != end) {
    int v = 0;
    const auto r = std::from_chars(p, end, v);
    // The separator is required after the last number too, so "1\t2" is refused. A number too
    // large for int sets the error code and refuses the whole line.
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != sep) return std::nullopt;
    values.push_back(v);
    p = r.ptr + 1;
  }
  return values;
}

// Columns alternate between a west mark and a south mark, so the length must be even. A row of
// blanks also passes, as a row without walls looks like that.
bool isWallRow(std::string_view line) {
  if (line.size() < 2 || line.size() % 2 != 0) return false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const char mark = i % 2 == 0 ? '|' : '_';
    if (c != ' ' && c != mark) return false;
  }
  return true;
}

// A grid printed north row first, each row "v\t" per column, closed by an empty line.
// Returns the index of the line after the section.
size_t readGrid(const std::vector<std::string_view>& lines, size_t i, CellGrid& grid) {
  std::vector<std::vector<int>> rows;
  for (; i < lines.size(); ++i) {
    if (lines[i].empty()) {
      // An empty line before the first row ends the section with nothing read, and the grid stays
      // incomplete.
      grid.complete = !rows.empty();
      ++i;
      break;
    }
    auto row = parseTerminatedInts(lines[i], '\t');
    // The first accepted row sets the width; later rows of another width are taken for foreign
    // output and skipped.
    if (!row || row->empty() || (!rows.empty() && row->size() != rows.front().size())) {
      continue;  // a line of some other output
    }
    rows.push_back(std::move(*row));
  }
  // Without a closing empty line the scan has reached the end of the output, and width, height and
  // values keep their empty defaults.
  if (!grid.complete) return i;
  grid.width = static_cast<int>(rows.front().size());
  grid.height = static_cast<int>(rows.size());
  grid.values.assign(static_cast<size_t>(grid.width) * grid.height, 0);
  for (int r = 0; r < grid.height; ++r) {
    // The first printed row is the northernmost, so it gets the highest y. The rows "5\t6\t" and
    // "7\t8\t" put 5 at (0, 1), index 1, and 7 at (0, 0), index 0.
    const int y = grid.height - 1 - r;
    for (int x = 0; x < grid.width; ++x) {
      grid.values[static_cast<size_t>(x) * grid.height + y] = rows[r][x];
    }
  }
  return i;
}

size_t readWalls(const std::vector<std::string_view>& lines, size_t i, WallDrawing& walls) {
  std::vector<std::string_view> rows;
  for (; i < lines.size(); ++i) {
    if (lines[i].empty()) {
      // A drawing has one row more than the maze has cells in height, so a single row would
      // describe no cells.
      walls.complete = rows.size() >= 2;
      ++i;
      break;
    }
    if (!isWallRow(lines[i]) || (!rows.empty() && lines[i].size() != rows.front().size())) {
      continue;
    }
    rows.push_back(lines[i]);
  }
  if (!walls.complete) return i;
  // Two characters per position and one position more than there are cells: a row of 4 characters
  // means 2 positions and a width of 1 cell.
  walls.width = static_cast<int>(rows.front().size()) / 2 - 1;
  walls.height = static_cast<int>(rows.size()) - 1;
  walls.flags.assign(static_cast<size_t>(walls.width + 1) * (walls.height + 1) * 2, 0);
  for (int r = 0; r <= walls.height; ++r) {
    const int y = walls.height - r;
    for (int x = 0; x <= walls.width; ++x) {
      // The same index formula as WallDrawing::south and west, which read these flags. For the
      // one-cell drawing " _  " over "|_| ", the top row is y 1 and its '_' is the cell's north
      // edge; in the bottom row the '|' at x 1 is its east edge.
      const size_t base = (static_cast<size_t>(x) * (walls.height + 1) + y) * 2;
      walls.flags[base + 1] = rows[r][2 * x] == '|' ? 1 : 0;
      walls.flags[base] = rows[r][2 * x + 1] == '_' ? 1 : 0;
    }
  }
  return i;
}

// Takes the first line made up of numbers each followed by a space, such as "0 3 3 ". An empty
// line counts as a list without moves.
size_t readMoves(const std::vector<std::string_view>& lines, size_t i, ProgramReport& report) {
  for (; i < lines.size(); ++i) {
    auto moves = parseTerminatedInts(lines[i], ' ');
    if (!moves) continue;
    report.moves = std::move(*moves);
    // The list is complete when an empty line follows it. That line is consumed as well; otherwise
    // the walk resumes right after the list.
    report.moves_complete = i + 1 < lines.size() && lines[i + 1].empty();
    return report.moves_complete ? i + 2 : i + 1;
  }
  return i;
}

}  // namespace

bool endsWithLabel(std::string_view line, std::string_view label) {
  // The size test comes first because the subtraction is unsigned and would wrap for a line
  // shorter than the label.
  return line.size() >= label.size() && line.substr(line.size() - label.size()) == label;
}

// No label is the ending of another, so the order of the tests does not matter. When a label
// appears again, its grid, drawing or move list is emptied first, so the later printout replaces
// the earlier one instead of mixing with it.
ProgramReport parseProgramReport(std::string_view output) {
  ProgramReport report;
  const std::vector<std::string_view> lines = completeLines(output);
  size_t i = 0;
  while (i < lines.size()) {
    const std::string_view line = lines[i++];
    if (endsWithLabel(line, kVisitedLabel)) {
      report.has_visited = true;
      report.visited = CellGrid{};
      i = readGrid(lines, i, report.visited);
    } else if (endsWithLabel(line, kWallsLabel)) {
      report.has_walls = true;
      report.walls = WallDrawing{};
      i = readWalls(lines, i, report.walls);
    } else if (endsWithLabel(line, kPromptLine)) {
      report.has_prompt = true;
    } else if (endsWithLabel(line, kDistancesLabel)) {
      report.has_distances = true;
      report.distances = CellGrid{};
      i = readGrid(lines, i, report.distances);
    } else if (endsWithLabel(line, kMovesLabel)) {
      report.has_moves = true;
      report.moves.clear();
      i = readMoves(lines, i, report);
    }
  }
  return report;
}

// Gives nothing for an incomplete drawing, whose flags are not filled. Both loops include the
// position one past the last cell, as the north and east borders are stored there; a closed
// one-cell maze gives (0, 0) S, (0, 0) W, (0, 1) S and (1, 0) W.
std::vector<RecordedWall> recordedWalls(const WallDrawing& d) {
  std::vector<RecordedWall> out;
  if (!d.complete) return out;
  for (int x = 0; x <= d.width; ++x) {
    for (int y = 0; y <= d.height; ++y) {
      if (d.south(x, y)) out.push_back({x, y, Side::South});
      if (d.west(x, y)) out.push_back({x, y, Side::West});
    }
  }
  return out;
}

}  // namespace sim
