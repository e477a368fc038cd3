// Reads the control program's console report back from its standard output: the visited
// printout, the wall drawing, the distance printout and the move list. Lines the program
// prints between them (the drive controller's lines, messages) are skipped; a report cut
// short gives what was complete and says which sections were.
#pragma once

#include <string_view>
#include <vector>

#include "sim/world/maze.h"

namespace sim {

inline constexpr std::string_view kVisitedLabel = "访问数组打印：";
inline constexpr std::string_view kWallsLabel = "地图打印：";
inline constexpr std::string_view kPromptLine = "请输入目标点的X,Y坐标值 用空格隔开并回车";
inline constexpr std::string_view kDistancesLabel = "路径打印：";
inline constexpr std::string_view kMovesLabel = "移动指令打印：";

// A grid of cell values as the program prints it; value of cell (x, y) at x * height + y.
struct CellGrid {
  int width = 0;
  int height = 0;
  std::vector<int> values;
  bool complete = false;  // its closing empty line was seen
  int at(int x, int y) const { return values[static_cast<size_t>(x) * height + y]; }
};

// The wall drawing: for each of (width + 1) x (height + 1) positions its south and west
// edge flags, as the program's flattened wall array holds them.
struct WallDrawing {
  int width = 0;           // cells
  int height = 0;          // cells
  std::vector<int> flags;  // ((x * (height + 1) + y) * 2 + k), k 0 south, 1 west
  bool complete = false;
  bool south(int x, int y) const {
    return flags[(static_cast<size_t>(x) * (height + 1) + y) * 2] != 0;
  }
  bool west(int x, int y) const {
    return flags[(static_cast<size_t>(x) * (height + 1) + y) * 2 + 1] != 0;
  }
};

struct ProgramReport {
  bool has_visited = false;
  CellGrid visited;
  bool has_walls = false;
  WallDrawing walls;
  bool has_prompt = false;
  bool has_distances = false;
  CellGrid distances;
  bool has_moves = false;
  std::vector<int> moves;  // direction codes of the program's map, 0 north, 1 west, 2 south, 3 east
  bool moves_complete = false;
};

ProgramReport parseProgramReport(std::string_view output);

// Whether `line` (without its newline) is, or ends in, the program's prompt for the target.
// Text the program printed without a newline may stand in front of it.
bool endsWithLabel(std::string_view line, std::string_view label);

// An edge the program recorded as a wall, in the program's map: the south or west side of a
// map position (a position one past the last row or column holds the north or east edges).
struct RecordedWall {
  int x = 0;
  int y = 0;
  Side side = Side::South;  // S or W
  bool operator==(const RecordedWall&) const = default;
};
std::vector<RecordedWall> recordedWalls(const WallDrawing& drawing);

}  // namespace sim
