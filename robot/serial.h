// The serial link to the IO board: device paths, the current port, bytes, the ready probe
// and the board's text commands.
#pragma once

// Module state of the link (robot/serial.cpp), visible for tests.
extern char USBPATH1[256];
extern char USBPATH2[256];
extern char USBPATH3[256];
extern char USBPATH4[256];
extern int SERPathInit;  // 1 once the paths were loaded
extern int SERType;      // current interface: 0 none yet, -1 after SERClose
extern int SERBaud[5];   // by interface 1..4
extern int SERHandshake[5];
extern int fd;  // descriptor of the current port, negative when unusable
// Tries of the ready probe before it gives up: 1000, about 1000 s with a silent board. The
// bring-up check lowers it so that a silent board costs seconds.
extern int SERProbeTries;

int SERGetPaths();
// One USB line of the description file against usbSearch's output: sets that interface's
// path when the board's name is found there. 1 when the interface number is outside 1 to 4
// (nothing printed, nothing set), else 0. SERGetPaths runs it for every USB line.
int SERApplyUSBLine(const char* line, const char* toolOutput);
int SERInit(int interface, int baud, int handshake);
int SERSet_interface_attribs(int fd, int speed, int parity, int handshake);
int SERSet_blocking(int fd, int should_block);
int SERSendChar(int interface, int c);
int SERSend(int interface, const char* text);
int SERReceive(int interface, char* buf, int size);
int SERReceiveChar(int interface);
int SERCheck(int interface);
int SERFlush(int interface);
int SERClose(int interface);
int SERCommand(const char* cmd);
int SERComRet(const char* cmd, int kind, int& a, int& b, int& c, char* text);
int SERComRet1(const char* cmd, int& a);
int SERComRet2(const char* cmd, int& a, int& b);
int SERComRet3(const char* cmd, int& a, int& b, int& c);
int SERComRet4(const char* cmd, char* text);
