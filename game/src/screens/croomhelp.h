// croomhelp.h - the "Exit" caption: the room shows it over its floating exit
// button and the credit screen beside its hot spot, each only while the
// pointer rests there.
#ifndef GAME_SRC_CROOMHELP_H
#define GAME_SRC_CROOMHELP_H

#include "hud/cinterfacewidget.h"

class CRoomHelp : public CInterfaceWidget
{
public:
    CRoomHelp();
};

#endif
