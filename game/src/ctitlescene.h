// ctitlescene.h - the title screen: a sky, a near forest and a big tree that
// slide into place over 300 update steps, and the four menu buttons hanging
// from the tree (Credit, NetPlay, Exit, Single). Every return to the menu
// ends here; Esc quits.
#ifndef GAME_SRC_CTITLESCENE_H
#define GAME_SRC_CTITLESCENE_H

#include "src/cscene.h"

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

private:
    // What a click on the button does.
    void Click(int button);

    CTitlePicture *kSky;
    CTitlePicture *kForest;
    CTitlePicture *kTree;
    CTitleButton *kButton[BUTTON_COUNT];
    float fScroll;
};

#endif
