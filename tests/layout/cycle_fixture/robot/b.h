/*
 * Declares b(), which a.cpp calls and b_part.cpp defines.
 */
#pragma once

int b();
