# The simulator's programs: the maze-sim launcher, and the control program built for the
# simulated machine, which the launcher starts from beside its own executable.
find_package(CLI11 REQUIRED)
target_link_libraries(sim_models PUBLIC CLI11::CLI11)

add_executable(maze-sim ${CMAKE_CURRENT_SOURCE_DIR}/maze_sim_main.cpp)
target_link_libraries(maze-sim PRIVATE sim_models)

if(TARGET maze_program AND TARGET robot_layer AND TARGET platform_sim)
  # The program's main comes from maze_program; the simulator's start-up unit builds the
  # simulated robot before it runs.
  add_executable(maze-sim-program ${CMAKE_CURRENT_SOURCE_DIR}/maze_sim_program_main.cpp)
  target_link_libraries(maze-sim-program PRIVATE maze_program maze_solver robot_layer platform_common
                                               platform_sim sim_models)
  add_dependencies(maze-sim maze-sim-program)
endif()
