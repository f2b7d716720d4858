// cacheerror.h - how the caches tell about a file they could not read: one
// line on standard error with the path and the engine's pending error.
#ifndef GAME_SRC_CACHEERROR_H
#define GAME_SRC_CACHEERROR_H

// Clears the engine's pending error before a read, so that the report
// names the read's own error.
void CacheClearEngineError();
// "<what> "<path>" cannot be read (engine error ...)".
void CacheReportUnreadable(const char *what, const char *path);
// "<what> "<path>" is refused: <reason>".
void CacheReportRefused(const char *what, const char *path, const char *reason);

#endif
