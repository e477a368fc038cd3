#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "sim/world/maze_files.h"

namespace sim {

namespace {
// Far above any maze drawing (256 x 256 cells is about half a megabyte); a larger file is
// not read into memory.
constexpr std::streamoff kMaxFileBytes = 8 << 20;

// Control characters other than white space: no drawing holds them, binary data does.
bool holdsControlBytes(const std::vector<uint8_t>& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) {
    return (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\v' && b != '\f') || b == 0x7f;
  });
}
}  // namespace

Expected<Maze> readMazeFile(const std::string& path, MazeFileFormat* format) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return Error{path + ": is a directory"};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{path + ": cannot open: " + std::strerror(errno)};
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0) return Error{path + ": cannot read"};
  if (size > kMaxFileBytes) {
    return Error{path + ": " + std::to_string(size) + " bytes is too large for a maze file"};
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    return Error{path + ": cannot read"};
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string formats = "; " + std::string(kMazeFormatsRead);
  if (!looksBinary(bytes) && holdsControlBytes(bytes)) {
    return Error{path + ": " + std::to_string(bytes.size()) +
                 " bytes of binary data: a binary maze has 256 bytes (16 x 16 cells) or 1024 "
                 "(32 x 32)" +
                 formats};
  }
  // Numbers and white space alone are never a binary maze, whose first cell has walls.
  const MazeFileFormat read = looksNum(text)       ? MazeFileFormat::Num
                              : looksBinary(bytes) ? MazeFileFormat::Binary
                                                   : MazeFileFormat::Text;
  if (format != nullptr) *format = read;
  Expected<Maze> maze = read == MazeFileFormat::Num      ? parseMazeNum(text, path)
                        : read == MazeFileFormat::Binary ? parseMazeBinary(bytes)
                                                         : parseMazeText(text, path);
  if (!maze) {
    // The binary reader does not name the file; the others do.
    const std::string what =
        maze.message().starts_with(path) ? maze.message() : path + ": " + maze.message();
    return Error{what + formats};
  }
  return maze;
}

}  // namespace sim
