// worker_pool.h - the small persistent pool of worker threads the software
// Direct3D 9 device draws with. A job is a function every worker runs once
// with its own index, the calling thread being worker 0; one job runs at a
// time (callers on other threads wait their turn).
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

// Runs `fn` on every worker, the caller being worker 0; returns when all are done.
void runJob(JobFn fn, const void* context);

// The calling thread's span scratch.
PixelScratch& callerScratch();

}  // namespace sw

#endif
