// handles.cpp - the table of kernel-object handles (files, threads, events).
// Handle values are never reused, so a closed handle stays invalid.
#include <mutex>
#include <unordered_map>

#include "internal.h"

namespace {

std::mutex tableLock;
std::unordered_map<uintptr_t, std::shared_ptr<win32::KernelObject>> table;
uintptr_t nextHandle = 0x1000;

} // namespace

BOOL WINAPI CloseHandle(HANDLE hObject)
{
    std::shared_ptr<win32::KernelObject> object;
    {
        std::lock_guard<std::mutex> lock(tableLock);
        auto it = table.find((uintptr_t)hObject);
        if (it == table.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        table.erase(it);
    }
    // The object ends here unless a wait or a running thread still holds it.
    return TRUE;
}

namespace win32 {

HANDLE NewHandle(std::shared_ptr<KernelObject> object)
{
    std::lock_guard<std::mutex> lock(tableLock);
    uintptr_t value = nextHandle;
    nextHandle += 4;
    table[value] = std::move(object);
    return (HANDLE)value;
}

std::shared_ptr<KernelObject> FindAnyObject(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(tableLock);
    auto it = table.find((uintptr_t)handle);
    if (it == table.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

std::shared_ptr<KernelObject> FindObject(HANDLE handle, ObjectKind kind)
{
    std::shared_ptr<KernelObject> object = FindAnyObject(handle);
    if (object && object->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return object;
}

} // namespace win32
