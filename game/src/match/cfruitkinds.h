// cfruitkinds.h - the four kinds of fruit: their models, creation sounds and
// trails (Normal, Terminate and Absorb every 9 steps, Stone every 21).
#ifndef GAME_SRC_CFRUITKINDS_H
#define GAME_SRC_CFRUITKINDS_H

#include "match/cfruit.h"

class CFruitNormal : public CFruit
{
public:
    bool Init() override;
    bool Update() override;

private:
    GeReal fTrailTimer = 0.0f;
};

class CFruitTerminate : public CFruit
{
public:
    bool Init() override;
    bool Update() override;

private:
    GeReal fTrailTimer = 0.0f;
};

class CFruitAbsorb : public CFruit
{
public:
    bool Init() override;
    bool Update() override;

private:
    GeReal fTrailTimer = 0.0f;
};

class CFruitStone : public CFruit
{
public:
    bool Init() override;
    bool Update() override;

private:
    GeReal fTrailTimer = 0.0f;
};

// A new fruit of the kind 1..4, or NULL for any other kind.
CFruit *CreateFruit(GeInt32 kind);

#endif
