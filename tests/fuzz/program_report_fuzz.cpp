// The program report parser on any program output: the grids it gives hold exactly the
// cells their sizes promise, so every lookup the launcher makes stays inside them, and the
// recorded walls lie on a complete drawing.
#include <cstdint>
#include <string_view>

#include "check.h"
#include "sim/report/program_report.h"

namespace {

void checkGrid(const sim::CellGrid& grid) {
  FUZZ_CHECK(grid.width >= 0 && grid.height >= 0);
  FUZZ_CHECK(grid.values.size() == static_cast<size_t>(grid.width) * grid.height);
  int64_t sum = 0;
  for (int x = 0; x < grid.width; ++x) {
    for (int y = 0; y < grid.height; ++y) sum += grid.at(x, y);
  }
  (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view output(reinterpret_cast<const char*>(data), size);
  const sim::ProgramReport report = sim::parseProgramReport(output);
  if (report.has_visited) checkGrid(report.visited);
  if (report.has_distances) checkGrid(report.distances);
  // An incomplete drawing holds no flags and gives no walls.
  if (!report.walls.complete) FUZZ_CHECK(sim::recordedWalls(report.walls).empty());
  if (report.walls.complete) {
    const sim::WallDrawing& walls = report.walls;
    FUZZ_CHECK(walls.width >= 0 && walls.height >= 0);
    FUZZ_CHECK(walls.flags.size() == static_cast<size_t>(walls.width + 1) * (walls.height + 1) * 2);
    for (const sim::RecordedWall& wall : sim::recordedWalls(walls)) {
      FUZZ_CHECK(wall.x >= 0 && wall.x <= walls.width && wall.y >= 0 && wall.y <= walls.height);
      FUZZ_CHECK(wall.side == sim::Side::South ? walls.south(wall.x, wall.y)
                                               : walls.west(wall.x, wall.y));
    }
  }
  sim::endsWithLabel(output, sim::kPromptLine);
  return 0;
}
