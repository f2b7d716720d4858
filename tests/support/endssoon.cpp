// endssoon.cpp - work run with a time limit (see endssoon.h).
#include "support/endssoon.h"

#include <chrono>
#include <future>

bool EndsSoon(const std::function<void()> &work, const std::function<void()> &unblock)
{
    std::future<void> done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return true;
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        unblock();
    return false;
}
