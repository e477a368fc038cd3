# The simulator's programs: the maze-sim launcher, and the control program built for the
# simulated machine, which the launcher starts from beside its own executable.
find_package(CLI11 REQUIRED)
target_link_libraries(sim_models PUBLIC CLI11::CLI11)

add_executable(maze-sim ${CMAKE_CURRENT_SOURCE_DIR}/maze_sim_main.cpp)
target_link_libraries(maze-sim PRIVATE sim_models)

if(TARGET maze_program AND TARGET robot_layer AND TARGET platform_sim)
  # The program's main comes from maze_program; CMake still wants a source of the target's
  # own, so it gets an empty unit.
  set(_program_unit ${CMAKE_CURRENT_BINARY_DIR}/maze_sim_program_unit.cpp)
  file(WRITE ${_program_unit} "// The control program's main is linked from maze_program.\n")
  add_executable(maze-sim-program ${_program_unit})
  target_link_libraries(maze-sim-program PRIVATE maze_program maze_solver robot_layer platform_sim)
  add_dependencies(maze-sim maze-sim-program)
endif()
