// The layer's command runner: one shell command, its output kept. Apart from the back-end
// choice, so the serial link can run usbSearch without it.
#pragma once

// Runs a shell command; its output, without a final newline, in one static buffer.
char* OSExecute(const char* command);
