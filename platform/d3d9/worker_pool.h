// worker_pool.h - the small persistent pool of worker threads the software
// Direct3D 9 device draws with. A job is a function the calling thread runs as
// worker 0 and each other worker runs at most once, with its own index; one
// job runs at a time (callers on other threads wait their turn). A worker the
// system has not run by the time the caller finishes its call is not waited
// for, so a job hands its work out in pieces that whoever comes takes (never
// by worker index), and the caller alone gets it all done.
#ifndef PLATFORM_D3D9_WORKER_POOL_H
#define PLATFORM_D3D9_WORKER_POOL_H

namespace sw {

struct PixelScratch;

// `worker` runs from 0 to workers - 1; `scratch` is that thread's own.
typedef void (*JobFn)(const void* context, int worker, int workers, PixelScratch& scratch);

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

// Runs `fn` on the caller (worker 0) and on the workers that join in time;
// returns when every call of it has returned.
void runJob(JobFn fn, const void* context);

// Calls fn(context, begin, end) over rows [0, count) in pieces of `piece`
// rows that the pool's workers take as they come (all on the caller with one
// worker, or when there is one piece): for fills and copies of whole frames.
typedef void (*RowsFn)(const void* context, int begin, int end);
void runRows(int count, int piece, RowsFn fn, const void* context);

// The calling thread's span scratch.
PixelScratch& callerScratch();

}  // namespace sw

#endif
