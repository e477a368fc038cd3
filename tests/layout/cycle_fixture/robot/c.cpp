/*
 * Reaches into the cycle through a(), but nothing there calls c().
 */
#include "robot/c.h"

#include "robot/a.h"

int c() {
  return a();
}
