// worker_pool.h - the small persistent pool of worker threads the software
// Direct3D 9 device draws with. A job is a count of pieces that the calling
// thread and the workers claim one at a time, whoever is free taking the next
// (the calling thread included), so no piece belongs to a worker before it
// starts it. The caller waits only for pieces already started: a worker the
// system has not run holds nothing, and a worker that wakes after the job has
// ended finds nothing to claim and never touches the job's data, so a worker
// that another program keeps from its processor delays a job by the piece it
// holds at most. One job runs at a time (callers on other threads wait their
// turn).
#ifndef PLATFORM_D3D9_WORKER_POOL_H
#define PLATFORM_D3D9_WORKER_POOL_H

namespace sw {

struct PixelScratch;

// Does piece `piece` of a job; `scratch` is the running thread's own.
typedef void (*PieceFn)(const void* context, int piece, PixelScratch& scratch);

// Workers used for large jobs: the processors the process may use (see
// processors.h), or fewer when PILOTUMBO_D3D9_THREADS asks for fewer; worked
// out the first time. With one, every job runs on the calling thread.
int workerCount();

// Worker counts above this are held to it.
constexpr int kMaxWorkerThreads = 16;

// Forces the worker count (1 = the calling thread only, 0 = worked out again
// from the processors); for tests and benchmarks that compare results across
// counts.
void setWorkerCount(int count);

// Calls fn(context, piece, scratch) once for each piece from 0 to pieces - 1,
// claimed in order by the caller and the workers; returns when every piece
// is done. With one worker, or one piece, all run on the caller in order.
void runPieces(int pieces, PieceFn fn, const void* context);

// Calls fn(context, begin, end) over rows [0, count) in pieces of `piece`
// rows that the pool's workers take as they come (all on the caller with one
// worker, or when there is one piece): for fills and copies of whole frames.
typedef void (*RowsFn)(const void* context, int begin, int end);
void runRows(int count, int piece, RowsFn fn, const void* context);

// The calling thread's span scratch.
PixelScratch& callerScratch();

}  // namespace sw

#endif
