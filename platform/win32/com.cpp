// com.cpp - the COM library's initialisation count: the first CoInitialize
// answers S_OK, later ones S_FALSE, and every one is balanced by a
// CoUninitialize. Nothing else of COM is needed by the stand-ins.
#include <atomic>

#include "internal.h"

namespace {
std::atomic<int> initCount{0};
}

HRESULT WINAPI CoInitialize(LPVOID pvReserved)
{
    (void)pvReserved;
    return initCount.fetch_add(1) == 0 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize(void)
{
    int count = initCount.load();
    while (count > 0 && !initCount.compare_exchange_weak(count, count - 1)) {
    }
}

namespace win32 {

int ComInitCount() { return initCount.load(); }

} // namespace win32
