// droppable.h - messages every client of a match must drop or give back
// unread, changing nothing: unknown ids, ids no server sends, and server
// messages whose values no sender makes (an index or map out of range, a
// fruit kind outside 1..4, numbers that are not finite or out of range, an
// emoticon outside 0..3). The test server can start its writes with them, and
// the match's tests inject them.
#ifndef TOOLS_TESTSERVER_DROPPABLE_H
#define TOOLS_TESTSERVER_DROPPABLE_H

#include <cstdint>
#include <vector>

// The messages' bytes, one after another.
std::vector<uint8_t> DroppableMessages();

#endif
