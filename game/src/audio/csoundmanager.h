// csoundmanager.h - the game's nineteen sound effects, loaded at start-up
// from "sound\Effect\<name>.WAV" into sound buffers and played by number.
#ifndef GAME_SRC_CSOUNDMANAGER_H
#define GAME_SRC_CSOUNDMANAGER_H

#include "common/csingleton.h"
#include "platform/dsound.h"

class CSoundBuffer;

enum SoundId
{
    SOUND_PIG_SHIT = 0,
    SOUND_TREE_ABSORB,
    SOUND_TREE_GROW,
    SOUND_STONE_FLY,
    SOUND_STONE_LAND,
    SOUND_WIN,
    SOUND_LOSE,
    SOUND_TIME_UNDER5,
    SOUND_TREEFOLK_STEP,
    SOUND_TREEFOLK_SWING_UNDER45,
    SOUND_TREEFOLK_SWING_OVER45,
    SOUND_FRUIT_FLY,
    SOUND_FRUIT_CHANGE,
    SOUND_CENTERTREE_GET,
    SOUND_LOGO,
    SOUND_MOUSE_CURSOR,
    SOUND_TITLE_CLICK,
    SOUND_SHAKE_FRUIT,
    SOUND_FRUIT_TERMINATE,
    SOUND_COUNT
};

class CSoundManager : public CSingleton<CSoundManager>
{
public:
    CSoundManager();
    // Deletes the sounds, then releases DirectSound.
    ~CSoundManager() override;

    // Always 0: without DirectSound every slot stays empty.
    HRESULT Init(HWND hWnd, DWORD dwCoopLevel);
    HRESULT CreateSounds();
    HRESULT CreateSound(CSoundBuffer **ppSound, LPCSTR strWaveFileName, DWORD dwCreationFlags, GUID guid3DAlgorithm,
                        DWORD dwNumBuffers);
    // An empty slot or an id outside the table does nothing.
    void Play(int id);
    // Rewinds and stops.
    void Stop(int id);
    HRESULT SetPrimaryFormat(DWORD dwPrimaryChannels, DWORD dwPrimaryFreq, DWORD dwPrimaryBitRate);

    IDirectSound8 *GetDirectSound() const { return m_pDS; }
    CSoundBuffer *GetSound(int id) const;

private:
    void DeleteSounds();

    IDirectSound8 *m_pDS;
    CSoundBuffer *m_apSounds[SOUND_COUNT];
};

#endif
