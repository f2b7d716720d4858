// ctitlescene.h - the title screen: a sky, a near forest and a big tree that
// slide into place over 300 update steps, and the four menu buttons hanging
// from the tree (Credit, NetPlay, Exit, Single). Every return to the menu
// ends here; Esc quits. When network play failed (no server answered
// NetPlay, or the connection was lost) a caption below the tree says so.
#ifndef GAME_SRC_CTITLESCENE_H
#define GAME_SRC_CTITLESCENE_H

#include "base/cscene.h"

class CTitleButton;
class CTitlePicture;

class CTitleScene : public CScene
{
public:
    enum
    {
        BUTTON_CREDIT = 0,
        BUTTON_NETPLAY = 1,
        BUTTON_EXIT = 2,
        BUTTON_SINGLE = 3,
        BUTTON_COUNT = 4
    };

    CTitleScene();
    ~CTitleScene() override = default;

    bool Init() override;
    void Release() override;
    void Update() override;
    void Render() override;
    void OnKey(int state, int key) override;

    float GetScroll() const { return fScroll; }
    CTitleButton *GetButton(int index) const { return kButton[index]; }
    CTitlePicture *GetSky() const { return kSky; }
    CTitlePicture *GetForest() const { return kForest; }
    CTitlePicture *GetTree() const { return kTree; }
    // The caption of a failed network play; NULL when there is none.
    CTitlePicture *GetNotice() const { return kNotice; }

private:
    // What a click on the button does.
    void Click(int button);
    // Begins connecting to the server of the address file; false when that
    // fails at once.
    bool ConnectToServer();
    // The begun connect's outcome, once it has one: the room, or the notice.
    void FinishConnect();
    // Says that no server answered.
    void TellNoServer();
    // Shows the caption of a failed network play for the rest of the visit.
    void ShowNotice(int notice);

    CTitlePicture *kSky;
    CTitlePicture *kForest;
    CTitlePicture *kTree;
    CTitleButton *kButton[BUTTON_COUNT];
    float fScroll;
    CTitlePicture *kNotice;
    // NetPlay was answered (it failed, or the room comes) while its button
    // is held: no new try until it is let go.
    bool bNetPlayHeld;
    // NetPlay's connect waits; the address it was given.
    bool bConnecting;
    char szAddress[256];
};

#endif
