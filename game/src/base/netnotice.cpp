// netnotice.cpp - the notice kept from a failed network play for the title.
#include "base/netnotice.h"

namespace
{
// Set and taken on the game thread only.
NetNotice pending = NET_NOTICE_NONE;
} // namespace

void PostNetNotice(NetNotice notice)
{
    pending = notice;
}

NetNotice TakeNetNotice()
{
    NetNotice notice = pending;
    pending = NET_NOTICE_NONE;
    return notice;
}
