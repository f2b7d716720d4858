// cacheerror.h - how the game tells about a data file it could not read: one
// line on standard error with the file's name as the disk spells it (see
// common/diskname.h) and the reason, the engine's pending error named by its
// code and said in words.
#ifndef GAME_COMMON_GE_CACHEERROR_H
#define GAME_COMMON_GE_CACHEERROR_H

struct GeStream;

// Clears the engine's pending error before a read, so that the report
// names the read's own error.
void CacheClearEngineError();
// "<what> "<path>" cannot be read (engine error <code> of plugin <id>: <words>)".
void CacheReportUnreadable(const char *what, const char *path);
// "<what> "<path>" is refused: <reason>".
void CacheReportRefused(const char *what, const char *path, const char *reason);
// "<what> "<path>" cannot be read: the file is missing".
void CacheReportMissing(const char *what, const char *path);
// Forgets the damaged texture chunks that reads before this one passed over.
void CacheForgetTextureDamage();
// After a file was read whole: "a texture of <what> "<path>" cannot be read
// (engine error ...)" when one of its materials passed over a damaged
// texture chunk (it is drawn untextured); nothing when none did.
void CacheReportTextureDamage(const char *what, const char *path);
// Why the search of the stream for the file's first chunk of its kind
// failed: "<what> "<path>" is refused: <reason>" when the search ran to the
// end of the file (it holds no such chunk), else as CacheReportUnreadable (a
// chunk of a version the engine refuses, or one claiming more than the file
// holds).
void CacheReportSearchFailure(const GeStream *stream, const char *what, const char *path, const char *reason);

#endif
