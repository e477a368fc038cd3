/*
 * Supplies the way back: b() needs a(), closing the cycle.
 */
#include "robot/a.h"
#include "robot/b.h"

int b() {
  return a();
}
