// renderfixture.h - the game's drawing managers on the started engine: the
// texture and model caches reading from a temporary folder, the camera, the
// render queue, the light manager and the world holder; pictures written
// as PNGs by code, and frames drawn through the queue and read back at a
// fifth of the screen's size for comparison with small references.
#ifndef TESTS_SUPPORT_GAME_RENDERFIXTURE_H
#define TESTS_SUPPORT_GAME_RENDERFIXTURE_H

#include <string>

#include "gamefixture.h"
#include "render/baserender.h"
#include "render/ccameramanager.h"
#include "render/cclumpcache.h"
#include "render/crenderqueue.h"
#include "render/ctexturecache.h"
#include "render/cworld.h"
#include "support/framecompare.h"
#include "world/bageomet.h"
#include "world/bamateri.h"

// Where a picture or model stands.
inline GeV3d PositionOf(const CBaseRender *object)
{
    GeV3d at;
    object->GetPosition(&at);
    return at;
}

// The name of the texture a picture shows; "" for none.
inline std::string ShownPicture(const CBaseRender *picture)
{
    GpGeometry *geometry = picture->GetGeometry();
    GpMaterial *material = geometry ? GpGeometryGetMaterial(geometry, 0) : nullptr;
    GeTexture *texture = material ? GpMaterialGetTexture(material) : nullptr;
    return texture ? GeTextureGetName(texture) : "";
}

class GameRenderTest : public GameEngineFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The pictures and models of gameassets.h in the folder.
    void WritePicture(const std::string &name, int width, int height, GeRGBA colour);
    void WriteBoxModel(const std::string &name, GeReal halfSize, GeRGBA colour);
    // Makes the folder the working folder, pictures read from its
    // "Image/Textures/" as the game reads them; TearDown goes back.
    void WorkInFolder();
    // Clears, begins, draws the queue with frameTime and empties it, ends
    // and shows.
    void DrawQueued();
    // The last shown frame, each 5 x 5 block averaged into one pixel.
    Frame Presented() const;

    // The seconds of the frames DrawQueued draws: an animated model's pose
    // advances by 0.7 of them a draw.
    double frameTime = 0.0;
    CTextureCache *textures = nullptr;
    CClumpCache *models = nullptr;
    CCameraManager *cameras = nullptr;
    CRenderQueue *queue = nullptr;
    CLightManager *lights = nullptr;
    CWorld *world = nullptr;

private:
    std::string previousFolder;
};

#endif
