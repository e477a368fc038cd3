// The corrected drive's idea of where the robot stands against the maze grid: its own
// odometry from the wheel counts, kept in the frame of the program's map and corrected by
// what the sensors see of the grid (side walls for the offset and the heading, a wall ahead
// and the ends of side walls for the distance along the way), with the slow bend of the
// heading that unequal tyres give a straight run, and the scale of the travel that tyres
// unlike the measured ones give, learned on the way.
//
// The grid frame: x along the program's north (the start heading), y along its west; the
// origin is the centre of the cell the program believes it is in, so it moves with every
// cell move and never with the map's growth. Used from the main flow only.
#pragma once

// The robot's pose in the axes of its course (the way the current or next straight run
// goes): along it and to its left of the believed cell's centre, and the heading off it.
struct TrackPose {
  double along_mm;
  double lateral_mm;
  double heading_deg;  // counter-clockwise positive
};

// The odometry at a sensor reading's start, to which the reading belongs.
struct TrackSnapshot {
  TrackPose pose;
  double odo_x, odo_y, odo_heading;  // the tracker's own odometry, mm and radians
};

enum class TrackSide { Left, Right };

// Reads both wheel counts and moves the pose by what they counted since the last read.
void track_sync();
// Both encoders reset, with the counts before the reset taken in.
void track_reset_encoders();
// Waits until neither wheel counts any more (bounded), taking the run-on into the pose.
void track_wait_rest();

TrackPose track_pose();
TrackSnapshot track_snapshot();
// True millimetres per millimetre the counts say, as learned from the fixes along the way.
double track_travel_scale();

// The way the straight run goes, 0..3 as the program's directions.
int track_course();
void track_set_course(int dir);
// The believed cell moved one cell toward dir.
void track_enter_cell(int dir);

// One straight run's use of the walls: its start, then the readings taken in it.
void track_drive_begin();
void track_front_reading(const TrackSnapshot& at, int reading);
void track_side_reading(TrackSide side, const TrackSnapshot& at, int reading);

// Forgets everything, as at the program's start (for tests).
void track_forget();
