// endssoon.h - work that may wait on something the test holds (a pipe's
// reader, a sound font's load), run on a thread of its own: whether it ended
// within ten seconds, far more than it takes on a busy machine.
#ifndef TESTS_SUPPORT_ENDSSOON_H
#define TESTS_SUPPORT_ENDSSOON_H

#include <functional>

// False when the work has not ended within ten seconds, after which
// `unblock` runs until it has.
bool EndsSoon(const std::function<void()> &work, const std::function<void()> &unblock);

#endif
