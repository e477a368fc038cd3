/*
 * Declares c(); neither a.cpp nor b_part.cpp includes this header.
 */
#pragma once

int c();
