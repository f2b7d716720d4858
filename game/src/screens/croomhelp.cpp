// croomhelp.cpp - the caption's picture, drawn above the screens' buttons.
#include "screens/croomhelp.h"

namespace
{
const GeInt32 kHelpLayer = 8;
} // namespace

CRoomHelp::CRoomHelp() : CInterfaceWidget("Room/Help_Exit.png", kHelpLayer)
{
}
