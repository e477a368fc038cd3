// The 1 ms tick for fuzz targets: a period may be attached, but the tick never fires, so
// nothing runs beside the target's one thread.
#include "platform/clock.h"

namespace {
int holds = 0;  // owned by the target's one thread
}

void clockTickStart(TickHandler) {}

void clockTickHold() {
  ++holds;
}

void clockTickRelease() {
  if (holds > 0) --holds;
}

bool clockTickHeld() {
  return holds > 0;
}

bool clockInTick() {
  return false;
}
