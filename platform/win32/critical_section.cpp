// critical_section.cpp - critical sections: recursive host mutexes kept in
// the caller's CRITICAL_SECTION storage.
#include <pthread.h>

#include <new>

#include "internal.h"

// The host mutex is built in place in the opaque bytes, so it has to fit there.
static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::opaque),
              "a host mutex must fit in a CRITICAL_SECTION");
static_assert(alignof(pthread_mutex_t) <= 16, "CRITICAL_SECTION storage is 16-byte aligned");

static pthread_mutex_t *MutexOf(LPCRITICAL_SECTION section)
{
    return reinterpret_cast<pthread_mutex_t *>(section->opaque);
}

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursive, so a thread already inside may enter again. Each Enter needs its own Leave.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    // Placement new puts the mutex in the caller's storage with no heap allocation;
    // DeleteCriticalSection destroys it and frees nothing.
    pthread_mutex_t *mutex = new (lpCriticalSection->opaque) pthread_mutex_t;
    pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    pthread_mutex_lock(MutexOf(lpCriticalSection));
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    pthread_mutex_unlock(MutexOf(lpCriticalSection));
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    // After this the storage must be initialised again before it is entered.
    pthread_mutex_destroy(MutexOf(lpCriticalSection));
}
