// The tests' own robot kit: a kit directory (named with blanks and shell characters, so
// every run also checks the quoting of the usbSearch command), its description file and a
// scripted usbSearch. ROBOT_KIT_DIR points at it before any test runs.
#pragma once

#include <string>

namespace kit {

std::string dir();
std::string hdtPath();

void writeHdt(const std::string& text);
void removeHdt();
// What the scripted usbSearch prints, byte for byte.
void setUsbOutput(const std::string& text);
// usbSearch becomes the project's own lister, run over `byIdDir`.
void useProjectUsbSearch(const std::string& byIdDir);
// How many times usbSearch ran since the kit was laid out.
int toolRuns();

// Back to the state of a fresh process: link, path table and back-end choice.
void resetLink();

// Runs `f` and returns what it printed on standard output and standard error.
struct Printed {
  std::string out;
  std::string err;
};
template <class F>
Printed printedBy(F&& f);

void startCapture();
Printed endCapture();

template <class F>
Printed printedBy(F&& f) {
  startCapture();
  f();
  return endCapture();
}

}  // namespace kit
