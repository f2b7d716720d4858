// cmusicmanager.h - the seven MIDI pieces, loaded at start-up through
// DirectMusic and played, looping without end, by number.
#ifndef GAME_SRC_CMUSICMANAGER_H
#define GAME_SRC_CMUSICMANAGER_H

#include "common/csingleton.h"
#include "platform/dmusic.h"

enum MusicId
{
    MUSIC_TITLE = 0,
    MUSIC_CREDIT,
    MUSIC_INGAME_5X5,
    MUSIC_INGAME_7X7,
    MUSIC_ROOM,
    MUSIC_SCORE,
    MUSIC_OPENING,
    MUSIC_COUNT
};

class CMusicManager : public CSingleton<CMusicManager>
{
public:
    CMusicManager();
    ~CMusicManager() override = default;

    bool Init();
    // An id outside the table, or a piece not loaded, does nothing.
    void Play(int id);
    // -1 stops every piece.
    void Stop(int id);
    // The volume applied before, or -1 without a performance.
    int SetVolume(int volume);
    IDirectMusicPerformance8 *GetPerformance() const { return m_pPerformance; }
    void Destroy();

private:
    bool LoadAll();
    void Unload();
    IDirectMusicSegment8 *Segment(int id) const;

    IDirectMusicLoader8 *m_pLoader;
    IDirectMusicPerformance8 *m_pPerformance;
    IDirectMusicSegment8 *m_apSegments[MUSIC_COUNT];
    int m_iVolume;
    int m_iPreviousVolume;
};

#endif
