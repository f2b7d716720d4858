// netnotice.cpp - the notice kept from a failed network play for the title.
#include "net/netnotice.h"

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

const char *NetNoticePicture(NetNotice notice)
{
    switch (notice)
    {
    case NET_NOTICE_NO_SERVER:
        return "Title/NoServer.png";
    case NET_NOTICE_LOST:
        return "Title/Lost.png";
    default:
        return nullptr;
    }
}
