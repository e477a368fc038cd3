/*
 * Supplies one direction of the cycle: a() needs b().
 */
#include "robot/a.h"

#include "robot/b.h"

int a() {
  return b();
}
