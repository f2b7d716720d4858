// contactsheet.cpp - the sheet: picture cells first (read back with the
// engine's PNG reader), then the rendered thumbnails. Models are posed as the
// game's model cache poses them: the hierarchy below the root, made to write
// frame matrices, given to every skinned atomic, attached, played with the
// standard keyframe scheme.
#include "assetgen/contactsheet.h"

#include <functional>
#include <vector>

#include "assetgen/assetgen.h"
#include "assetgen/canvas.h"
#include "assetgen/enginesession.h"
#include "assetgen/fonttext.h"
#include "assetgen/mesh.h"
#include "assetgen/skeleton.h"
#include "gecamera.h"
#include "geimage.h"
#include "geraster.h"
#include "getexture.h"
#include "plugin/hanim/gphanim.h"
#include "plugin/skin2/gpskin.h"
#include "tool/anim/gtanim.h"
#include "tool/png/gtpng.h"
#include "world/babinwor.h"
#include "world/baclump.h"
#include "world/baclumpstream.h"
#include "world/baworld.h"
#include "world/baworldplugin.h"
#include "world/baworobj.h"

namespace
{
// Picture cells are scaled to fit kCell by kCell pixels; thumbnails are rendered at kThumbW by
// kThumbH.
const int kCell = 132; // picture cells
const int kCaption = 16;
const int kThumbW = 160, kThumbH = 120;
const int kColumns = 10;
// Ten thumbnail columns make the sheet 1600 pixels wide.
const int kSheetWidth = kColumns * kThumbW;

// One tile of the sheet: its picture and the caption drawn beneath it.
struct Cell
{
    Canvas image;
    std::string name;
};

// An 8-pixel grey check behind picture cells so their transparent parts show; Paint samples pixel
// centres, so dividing by 8 picks whole squares.
void Checkerboard(Canvas *canvas, int x0, int y0, int w, int h)
{
    canvas->Paint(Box{x0, y0, x0 + w, y0 + h}, Everywhere(),
                  [](float x, float y)
                  {
                      // E.g. the centre (12.5, 3.5) gives squares 1 and 0; the sum is odd, so the
                      // square is dark.
                      bool dark = (((int)x / 8) + ((int)y / 8)) % 2;
                      return dark ? Rgb(200, 200, 200) : Rgb(240, 240, 240);
                  });
}

// A picture file as a canvas, scaled down to fit a cell (nearest sample).
bool PictureCell(const std::string &file, const std::string &name, std::vector<Cell> *cells)
{
    GeImage *image = GtPNGImageRead(file.c_str());
    if (!image)
        return false;
    int w = GeImageGetWidth(image), h = GeImageGetHeight(image);
    // The scale never exceeds 1, so small pictures keep their size; e.g. 256x128 gives
    // min(132/256, 132/128) = 0.515625, a 132x66 cell.
    float scale = std::min(1.0f, std::min((float)kCell / (float)w, (float)kCell / (float)h));
    // At least one pixel each way, even for a very thin picture.
    int cw = std::max(1, (int)((float)w * scale)), ch = std::max(1, (int)((float)h * scale));
    Canvas canvas(cw, ch);
    const GeUInt8 *pixels = GeImageGetPixels(image);
    GeInt32 stride = GeImageGetStride(image);
    // 32-bit images are read as four bytes per pixel; any other depth as one byte per pixel
    // indexing the palette.
    bool rgba = GeImageGetDepth(image) == 32;
    for (int y = 0; y < ch; y++)
        for (int x = 0; x < cw; x++)
        {
            // Nearest sample: each cell pixel maps back by dividing by the scale, clamped to the
            // last source column and row.
            int sx = std::min(w - 1, (int)((float)x / scale)), sy = std::min(h - 1, (int)((float)y / scale));
            const GeUInt8 *p = pixels + (size_t)sy * (size_t)stride + (size_t)(rgba ? 4 * sx : sx);
            if (rgba)
                canvas.At(x, y) = Colour{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
            else
            {
                const GeRGBA &c = GeImageGetPalette(image)[*p];
                canvas.At(x, y) = Colour{c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f};
            }
        }
    GeImageDestroy(image);
    cells->push_back(Cell{canvas, name});
    return true;
}

// Draws thumbnails with one camera and frame rasters of the thumbnail size.
class Renderer
{
public:
    // Builds one camera on its own frame with colour and depth rasters of thumbnail size; any
    // creation may fail, and Ready reports that instead of the constructor.
    Renderer()
    {
        camera = GeCameraCreate();
        frame = GeFrameCreate();
        raster = GeRasterCreate(kThumbW, kThumbH, 0, geRASTERTYPECAMERA);
        zRaster = GeRasterCreate(kThumbW, kThumbH, 0, geRASTERTYPEZBUFFER);
        GeCameraSetFrame(camera, frame);
        GeCameraSetRaster(camera, raster);
        GeCameraSetZRaster(camera, zRaster);
        // A view window of 0.5 by 0.375 matches the 4:3 shape of the 160 by 120 raster.
        const GeV2d window = {0.5f, 0.375f};
        GeCameraSetViewWindow(camera, &window);
        GeCameraSetNearClipPlane(camera, 0.1f);
        GeCameraSetFarClipPlane(camera, 4500.0f);
    }
    ~Renderer()
    {
        // The rasters and frame are detached from the camera before it is destroyed; each part is
        // then destroyed on its own.
        GeCameraSetRaster(camera, NULL);
        GeCameraSetZRaster(camera, NULL);
        GeCameraSetFrame(camera, NULL);
        GeCameraDestroy(camera);
        GeFrameDestroy(frame);
        GeRasterDestroy(raster);
        GeRasterDestroy(zRaster);
    }
    bool Ready() const { return camera && frame && raster && zRaster; }

    // Builds an orthonormal frame: at points from eye to target, right is up x at, and up is
    // recomputed so all three are perpendicular; the frame's matrix is replaced, not combined.
    void LookAt(const GeV3d &eye, const GeV3d &target)
    {
        GeMatrix m;
        GeMatrixSetIdentity(&m);
        m.at = Unit(Sub(target, eye));
        // Looking almost straight up or down, world y is nearly parallel to at and the cross
        // product would vanish, so z serves as up; the top shot (0,750,-50) towards the origin has
        // at.y about -0.998.
        GeV3d up = std::fabs(m.at.y) > 0.99f ? GeV3d{0, 0, 1} : GeV3d{0, 1, 0};
        m.right = Unit(Cross(up, m.at));
        m.up = Cross(m.at, m.right);
        m.pos = eye;
        GeMatrixUpdate(&m);
        GeFrameTransform(frame, &m, geCOMBINEREPLACE);
    }

    // Clears, draws and reads the frame back as a canvas.
    bool Draw(const std::function<void()> &draw, Canvas *out)
    {
        GeRGBA background{70, 80, 96, 255};
        // If clearing or beginning the update fails, nothing is drawn and EndUpdate is not called.
        if (!GeCameraClear(camera, &background, geCAMERACLEARIMAGE | geCAMERACLEARZ) || !GeCameraBeginUpdate(camera))
            return false;
        draw();
        GeCameraEndUpdate(camera);
        GeImage *image = GeImageCreate(kThumbW, kThumbH, 32);
        // Each step runs only if the one before succeeded; the image is destroyed whichever step
        // failed.
        bool ok = image && GeImageAllocatePixels(image) && GeImageSetFromRaster(image, raster);
        if (ok)
            for (int y = 0; y < kThumbH; y++)
            {
                // Only RGB is copied; alpha is set to 1, so thumbnails are opaque.
                const GeUInt8 *row = GeImageGetPixels(image) + (size_t)y * (size_t)GeImageGetStride(image);
                for (int x = 0; x < kThumbW; x++)
                    out->At(x, y) = Colour{row[4 * x] / 255.0f, row[4 * x + 1] / 255.0f, row[4 * x + 2] / 255.0f, 1};
            }
        if (image)
            GeImageDestroy(image);
        return ok;
    }

    GeCamera *camera = NULL;
    GeFrame *frame = NULL;
    GeRaster *raster = NULL, *zRaster = NULL;
};

// Opens the file, finds a clump chunk and reads it; NULL when the file cannot be opened or holds
// no clump, and the stream is closed in both cases.
GpClump *ReadClump(const std::string &file)
{
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, file.c_str());
    if (!stream)
        return NULL;
    GpClump *clump = NULL;
    if (GeStreamFindChunk(stream, gpID_CLUMP, NULL, NULL))
        clump = GpClumpStreamRead(stream);
    GeStreamClose(stream, NULL);
    return clump;
}

// Depth-first search for the first frame that carries an HAnim hierarchy, the result left in
// *data; once one is found, no further children are searched.
GeFrame *FindHierarchyFrame(GeFrame *frame, void *data)
{
    GeFrame **found = (GeFrame **)data;
    if (!*found && GpHAnimFrameGetHierarchy(frame))
        *found = frame;
    if (!*found)
        GeFrameForAllChildren(frame, FindHierarchyFrame, data);
    return *found ? NULL : frame;
}

// The same depth-first search, matching search->first against each frame's HAnim ID and keeping
// the first match in search->second.
GeFrame *FindNode(GeFrame *frame, void *data)
{
    std::pair<GeInt32, GeFrame *> *search = (std::pair<GeInt32, GeFrame *> *)data;
    if (!search->second && GpHAnimFrameGetID(frame) == search->first)
        search->second = frame;
    if (!search->second)
        GeFrameForAllChildren(frame, FindNode, data);
    return search->second ? NULL : frame;
}

// A model with its hierarchy bound as the game binds it.
struct PosedModel
{
    // Owned by the model and destroyed with it.
    GpClump *clump = NULL;
    // Stays NULL when the clump is missing or no frame below its root holds a hierarchy; Pose then
    // returns false.
    GpHAnimHierarchy *hierarchy = NULL;
    explicit PosedModel(const std::string &file) : clump(ReadClump(file))
    {
        if (!clump)
            return;
        GeFrame *holder = NULL;
        // The search starts at the root's children, so a hierarchy on the root frame itself is not
        // found.
        GeFrameForAllChildren(GpClumpGetFrame(clump), FindHierarchyFrame, &holder);
        if (!holder)
            return;
        hierarchy = GpHAnimFrameGetHierarchy(holder);
        // Writing frame matrices and LTMs puts the animated pose into the frames themselves, which
        // is what lets a fruit attached to the hand frame follow it.
        GpHAnimHierarchySetFlags(hierarchy, hierarchy->flags | gpHANIMHIERARCHYWRITEFRAMEMATRICES |
                                                gpHANIMHIERARCHYWRITEFRAMELTMS);
        // Every atomic of the clump is given the hierarchy for skinning.
        GpClumpForAllAtomics(
            clump,
            [](GpAtomic *atomic, void *data)
            { return GpSkinAtomicSetHAnimHierarchy(atomic, (GpHAnimHierarchy *)data); },
            hierarchy);
        GpHAnimHierarchyAttach(hierarchy);
        // Key-frame callbacks are set to the standard type, the one the animation files are
        // written with.
        GpHAnimHierarchySetKeyFrameCallBacks(hierarchy, gpHANIMSTDKEYFRAMETYPEID);
    }
    ~PosedModel()
    {
        if (clump)
            GpClumpDestroy(clump);
    }
    // Sets the animation and time, then updates matrices; false if the model is unbound or any
    // step fails.
    bool Pose(GtAnimAnimation *animation, float time)
    {
        if (!hierarchy || !GpHAnimHierarchySetCurrentAnim(hierarchy, animation) ||
            !GpHAnimHierarchySetCurrentAnimTime(hierarchy, time))
            return false;
        return GpHAnimHierarchyUpdateMatrices(hierarchy) != FALSE;
    }
    // Searches below the root on every call; NULL if no frame has that ID.
    GeFrame *Node(GeInt32 id)
    {
        std::pair<GeInt32, GeFrame *> search(id, (GeFrame *)NULL);
        GeFrameForAllChildren(GpClumpGetFrame(clump), FindNode, &search);
        return search.second;
    }
};

// Where to look at a model from, its centre and size, and for an animated
// model the animation whose first pose it is shown in (a skin draws from
// the pose, so a model is never drawn unposed).
struct View
{
    const char *name;
    // The point looked at; Front places the eye relative to it.
    GeV3d centre;
    // A distance scale: the eye sits (-0.7, 0.6, 1.8) times size from the centre.
    float size;
    // Null for static models, which are drawn without posing.
    const char *animation = nullptr;
};

// Order matters: the played list below indexes this array (15 TreeFolk0, 19 SpecialTreeFolk, 20
// PIGBAT, 21 MiniDragon).
const View kModelViews[] = {
    {"Stone.dff", {0, 20, 0}, 60},
    {"Nam_tree01.dff", {0, 65, 0}, 75},
    {"Nam_tree02.dff", {0, 70, 0}, 80},
    {"Present_Tree01.dff", {0, 65, 0}, 75},
    {"Present_Tree02.dff", {0, 65, 0}, 75},
    {"Present_Tree03.dff", {0, 65, 0}, 75},
    {"Present_Tree04.dff", {0, 65, 0}, 75},
    {"Fruit_Normal.dff", {0, 2, 0}, 22},
    {"Fruit_Terminate.dff", {0, 0, 0}, 22},
    {"Fruit_Absorb.dff", {0, 0, 0}, 22},
    {"Fruit_Stone.dff", {0, 2, 0}, 22},
    {"Clone/Fruit_Normal.dff", {0, 2, 0}, 22},
    {"Clone/Fruit_Terminate.dff", {0, 0, 0}, 22},
    {"Clone/Fruit_Absorb.dff", {0, 0, 0}, 22},
    {"Clone/Fruit_Stone.dff", {0, 2, 0}, 22},
    {"TreeFolk0.dff", {0, 65, 0}, 75, "Stay_Breath"},
    {"TreeFolk1.dff", {0, 65, 0}, 75, "Stay_Breath"},
    {"TreeFolk2.dff", {0, 65, 0}, 75, "Stay_Breath"},
    {"TreeFolk3.dff", {0, 65, 0}, 75, "Stay_Breath"},
    {"SpecialTreeFolk.dff", {0, 65, 0}, 75, "Dance"},
    {"PIGBAT.dff", {0, 2, 0}, 30, "pig"},
    {"MiniDragon.dff", {0, 10, 0}, 110, "MiniDragon"},
};

void Front(Renderer *renderer, const View &view)
{
    // Above, left of and in front of the centre, about 2.02 sizes away; e.g. Stone (centre y 20,
    // size 60) puts the eye at (-42, 56, 108).
    GeV3d eye = Add(view.centre, GeV3d{-0.7f * view.size, 0.6f * view.size, 1.8f * view.size});
    renderer->LookAt(eye, view.centre);
}

// The thumbnails: models, animations, aiming, level.
bool RenderThumbnails(const std::string &folder, std::vector<Cell> *cells)
{
    Renderer renderer;
    // Without a camera and both rasters nothing can be drawn, so no thumbnail cells are added.
    if (!renderer.Ready())
        return false;
    std::string clumps = folder + "/Image/Clump/";
    // ok gathers failures, but rendering goes on, so every cell is still pushed (transparent on
    // failure) and the sheet keeps its layout.
    bool ok = true;
    for (const View &view : kModelViews)
    {
        PosedModel model(clumps + view.name);
        Canvas thumb(kThumbW, kThumbH);
        Front(&renderer, view);
        GtAnimAnimation *animation =
            view.animation ? GtAnimAnimationRead((folder + "/Image/Animation/" + view.animation + ".anm").c_str())
                           : NULL;
        // A static model needs no pose; an animated one is drawn only if its animation loaded and
        // posed it at time 0.
        bool posed = !view.animation || (animation && model.Pose(animation, 0.0f));
        // ok is kept last so Draw still runs after an earlier failure.
        ok = posed && model.clump && renderer.Draw([&] { GpClumpRender(model.clump); }, &thumb) && ok;
        if (animation)
            GtAnimAnimationDestroy(animation);
        cells->push_back(Cell{thumb, view.name});
    }
    struct Played
    {
        const char *animation;
        int view; // into kModelViews
    };
    const Played played[] = {{"Walk", 15},          {"Stay_Breath", 15},  {"Stay_Around", 15}, {"Ready_Shoot", 15},
                             {"Shoot_Under45", 15}, {"Shoot_Over45", 15}, {"Dance", 19},       {"Lose", 15},
                             {"pig", 20},           {"MiniDragon", 21}};
    for (const Played &play : played)
    {
        std::string file = folder + "/Image/Animation/" + play.animation + ".anm";
        GtAnimAnimation *animation = GtAnimAnimationRead(file.c_str());
        const View &view = kModelViews[play.view];
        // The model is read afresh for each animation, so one animation's pose does not carry into
        // the next.
        PosedModel model(clumps + view.name);
        for (int k = 0; k < 3; k++)
        {
            Canvas thumb(kThumbW, kThumbH);
            // Three frames at the start, middle and end; e.g. a 2.3 s animation gives 0, 1.15 and
            // 2.3 s.
            float time = animation ? animation->duration * (float)k / 2.0f : 0.0f;
            Front(&renderer, view);
            ok = animation && model.Pose(animation, time) &&
                 renderer.Draw([&] { GpClumpRender(model.clump); }, &thumb) && ok;
            char name[64];
            // The caption is the animation name and the time to two decimals.
            snprintf(name, sizeof(name), "%s %.2fs", play.animation, (double)time);
            cells->push_back(Cell{thumb, name});
        }
        if (animation)
            GtAnimAnimationDestroy(animation);
    }
    // Aiming, each held fruit hanging from the hand at (5, 0, -10).
    GtAnimAnimation *aim = GtAnimAnimationRead((folder + "/Image/Animation/Ready_Shoot.anm").c_str());
    const char *held[4] = {"Clone/Fruit_Normal.dff", "Clone/Fruit_Terminate.dff", "Clone/Fruit_Absorb.dff",
                           "Clone/Fruit_Stone.dff"};
    for (const char *fruitName : held)
    {
        // Both clumps are read afresh for each fruit, so the fruit's frame can be re-parented and
        // destroyed without touching the next shot.
        PosedModel folk(clumps + "TreeFolk1.dff");
        PosedModel fruit(clumps + fruitName);
        Canvas thumb(kThumbW, kThumbH);
        GeFrame *hand = folk.clump ? folk.Node(kHandNodeId) : NULL;
        // Time 1.0 of Ready_Shoot is its last key, the held wind-up pose.
        bool posed = aim && hand && fruit.clump && folk.Pose(aim, 1.0f);
        if (posed)
        {
            GeFrame *fruitRoot = GpClumpGetFrame(fruit.clump);
            const GeV3d place{5, 0, -10};
            // The fruit root's transform is replaced by the offset, so it hangs at (5, 0, -10) in
            // the hand's space once made its child.
            GeFrameTranslate(fruitRoot, &place, geCOMBINEREPLACE);
            GeFrameAddChild(hand, fruitRoot);
            View view{"", {-10, 80, 0}, 80};
            Front(&renderer, view);
            posed = renderer.Draw(
                [&]
                {
                    GpClumpRender(folk.clump);
                    GpClumpRender(fruit.clump);
                },
                &thumb);
            // Taken off the hand again before the two clumps are destroyed at the end of this
            // pass, so each goes with only its own frames.
            GeFrameRemoveChild(fruitRoot);
        }
        ok = posed && ok;
        // fruitName + 6 skips "Clone/", giving e.g. "aim Fruit_Stone.dff".
        cells->push_back(Cell{thumb, std::string("aim ") + (fruitName + 6)});
    }
    if (aim)
        GtAnimAnimationDestroy(aim);
    // The level from the game's cameras.
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, (folder + "/Image/World/World.bsp").c_str());
    // Stays NULL if the level file is missing or has no world chunk; the level cells are then left
    // blank and ok turns false.
    GpWorld *world = NULL;
    if (stream)
    {
        if (GeStreamFindChunk(stream, gpID_WORLD, NULL, NULL))
            world = GpWorldStreamRead(stream);
        GeStreamClose(stream, NULL);
    }
    struct Shot
    {
        const char *name;
        GeV3d eye, target;
    };
    // Eye and target for each level view; some names record the eye position.
    const Shot shots[] = {{"start (0,80,0)", {0, 80, 0}, {0, 60, 500}},
                          {"follow", {0, 150, 560}, {0, 0, 0}},
                          {"top (0,750,-50)", {0, 750, -50}, {0, 0, 0}},
                          {"overview", {-500, 450, -500}, {0, 0, 0}},
                          {"fruit view", {-200, 400, -200}, {0, 0, 0}}};
    // The camera is added to the world so GpWorldRender draws through it, and removed again before
    // the world is destroyed.
    if (world)
        GpWorldAddCamera(world, renderer.camera);
    for (const Shot &shot : shots)
    {
        Canvas thumb(kThumbW, kThumbH);
        renderer.LookAt(shot.eye, shot.target);
        ok = world && renderer.Draw([&] { GpWorldRender(world); }, &thumb) && ok;
        cells->push_back(Cell{thumb, std::string("level ") + shot.name});
    }
    if (world)
    {
        GpWorldRemoveCamera(world, renderer.camera);
        GpWorldDestroy(world);
    }
    return ok;
}
} // namespace

// Reads back the files below folder and writes them as one PNG sheet; false if anything failed,
// though the sheet is still written with blank cells where drawing failed.
bool WriteContactSheet(const std::string &folder, const std::string &sheetFile)
{
    // Every engine call below, from the PNG reads to the final write, needs this session started.
    EngineSession engine(kThumbW, kThumbH);
    if (!engine.Started())
        return false;
    std::string textures = folder + "/Image/Textures/";
    // An image path and a fresh current dictionary let models find their textures while they are
    // read; the previous dictionary is restored at the end.
    GeImageSetPath(textures.c_str());
    GeTexDictionary *dictionary = GeTexDictionaryCreate();
    GeTexDictionary *previous = GeTexDictionaryGetCurrent();
    GeTexDictionarySetCurrent(dictionary);

    std::vector<Cell> cells;
    bool ok = true;
    for (const AssetEntry &entry : AssetCatalogue())
    {
        const std::string prefix = "Image/Textures/";
        // Only catalogue entries under Image/Textures/ become picture cells, in catalogue order,
        // captioned with the rest of their path.
        if (entry.path.compare(0, prefix.size(), prefix) == 0)
            ok = PictureCell(folder + "/" + entry.path, entry.path.substr(prefix.size()), &cells) && ok;
    }
    // Cells before this index are pictures and the rest thumbnails; thumbnails start on a fresh
    // row.
    size_t pictureCells = cells.size();
    ok = RenderThumbnails(folder, &cells) && ok;

    // Picture cells in rows of kColumns, then thumbnail rows.
    int cellH = std::max(kCell, kThumbH) + kCaption + 4;
    // Ceiling division for each group; e.g. 23 pictures and 61 thumbnails give 3 + 7 rows, each
    // 152 pixels high (the 132-pixel image area, the caption and 4 pixels of margin).
    int rows = (int)((pictureCells + kColumns - 1) / kColumns) +
               (int)((cells.size() - pictureCells + kColumns - 1) / kColumns);
    Canvas sheet(kSheetWidth, rows * cellH);
    sheet.Paint(Everywhere(), Solid{Rgb(40, 40, 48)});
    CaptionStyle style;
    style.size = 11;
    style.outlineWidth = 1;
    style.outline = Rgb(0, 0, 0);
    for (size_t i = 0; i < cells.size(); i++)
    {
        bool picture = i < pictureCells;
        size_t index = picture ? i : i - pictureCells;
        // Thumbnail rows come after all picture rows.
        int row = (int)(index / kColumns) + (picture ? 0 : (int)((pictureCells + kColumns - 1) / kColumns));
        int x = (int)(index % kColumns) * kThumbW, y = row * cellH;
        const Canvas &image = cells[i].image;
        // Centred across the 160-pixel column and within the 132-pixel image area, 2 pixels below
        // the row top; e.g. a 132x66 picture lands at x + 14, y + 35.
        int ox = x + (kThumbW - image.Width()) / 2, oy = y + 2 + (std::max(kCell, kThumbH) - image.Height()) / 2;
        if (picture)
            Checkerboard(&sheet, ox, oy, image.Width(), image.Height());
        // Blit composites, so transparent picture pixels show the checkerboard beneath.
        sheet.Blit(image, ox, oy);
        // The caption is centred under its column, its middle 10 pixels above the row's bottom.
        DrawCaption(&sheet, cells[i].name, (float)x + kThumbW / 2.0f, (float)(y + cellH - kCaption / 2 - 2), style);
    }
    // Written even if some cells failed; ok keeps the earlier result.
    ok = WriteCanvasPng(sheet, sheetFile) && ok;
    GeTexDictionarySetCurrent(previous);
    GeTexDictionaryDestroy(dictionary);
    return ok;
}
