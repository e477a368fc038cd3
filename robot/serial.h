// The serial link to the IO board: device paths, the current port, bytes, the ready probe
// and the board's text commands.
#pragma once

int SERGetPaths();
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
