// serveraddress.h - the server-address file: its first line is the server's
// dotted IPv4 address.
#ifndef GAME_SRC_SERVERADDRESS_H
#define GAME_SRC_SERVERADDRESS_H

// The file the title screen reads.
extern const char kServerAddressFile[];

// Reads the first line of the file at path into destination (at least 256
// bytes): at most 255 characters, without the line break or a carriage return
// before it, then a terminating zero. The file is opened for reading only;
// NULL (destination untouched) when that fails.
char *ReadFirstLine(char *destination, const char *path);

#endif
