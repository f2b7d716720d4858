// gefile.h - the engine file functions: the engine opens, reads, writes and
// positions files only through these, and they route every path to a
// registered file system through the file-system manager (gtfsmgr.h).
#ifndef GEFILE_H
#define GEFILE_H

#include "tool/fsyst/gtfsyst.h"

// Mode texts as the C library's: "r", "w", "a", with "+" and "b".
GtFile *GeFopen(const GeChar *path, const GeChar *mode);
// 0, or -1 (EOF) when the file system could not close the file.
GeInt32 GeFclose(GtFile *file);
// Elements read or written.
GeUInt32 GeFread(void *buffer, GeUInt32 size, GeUInt32 count, GtFile *file);
GeUInt32 GeFwrite(const void *buffer, GeUInt32 size, GeUInt32 count, GtFile *file);
// whence 0 from the start, 1 from the current position, 2 from the end;
// 0, or -1 for another whence or when the position cannot be set.
GeInt32 GeFseek(GtFile *file, GeInt32 offset, GeInt32 whence);
// One line, its line feed kept and a CR before it removed; NULL at the end.
GeChar *GeFgets(GeChar *buffer, GeInt32 size, GtFile *file);
GeInt32 GeFputs(const GeChar *text, GtFile *file);
BOOL GeFeof(GtFile *file);
BOOL GeFexist(const GeChar *path);
// The low 32 bits of the position, or -1 without a file.
GeInt32 GeFtell(GtFile *file);
BOOL GeFAsyncCancel(GtFile *file);

#endif
