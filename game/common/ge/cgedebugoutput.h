// cgedebugoutput.h - debug drawings gathered during a frame (lines,
// triangles, spheres and texts) and drawn over the scene in one call:
// lines and triangles through immediate-mode 3D, spheres as a sphere model
// from the object factory, texts in the engine's bitmap font. A debugging
// aid that the game itself does not construct.
#ifndef GAME_COMMON_GE_CGEDEBUGOUTPUT_H
#define GAME_COMMON_GE_CGEDEBUGOUTPUT_H

#include <deque>

#include "plcore/gecolor.h"
#include "plcore/gematrix.h"
#include "tool/charse/gtcharse.h"

class CGEObjectFactory;

class CGEDebugOutput
{
public:
    struct Line
    {
        GeV3d start;
        GeV3d end;
        GeRGBA colour;
    };
    struct Triangle
    {
        GeV3d corners[3];
        GeRGBA colour;
    };
    struct Sphere
    {
        GeV3d centre;
        GeReal radius;
    };
    struct Text
    {
        char text[256];
        GeInt32 x;
        GeInt32 y;
    };

    CGEDebugOutput();
    virtual ~CGEDebugOutput();

    // Keeps both (the matrix is not used) and loads the sphere model
    // "../common/gfx/sphere.dff" through the factory.
    void Init(GeMatrix *pCameraLTM, CGEObjectFactory *pObjFactory);
    void AddLine(GeReal x0, GeReal y0, GeReal z0, GeReal x1, GeReal y1, GeReal z1, GeUInt8 r, GeUInt8 g,
                 GeUInt8 b);
    // Filled: one triangle; otherwise its three edges as lines.
    void AddTriangle(GeReal x0, GeReal y0, GeReal z0, GeReal x1, GeReal y1, GeReal z1, GeReal x2, GeReal y2,
                     GeReal z2, GeUInt8 r, GeUInt8 g, GeUInt8 b, bool filled);
    void AddSphere(GeReal x, GeReal y, GeReal z, GeReal radius);
    // Texts longer than 255 characters are cut there.
    void AddText(const char *text, GeInt32 x, GeInt32 y);
    // Draws and empties every queue; runs between the camera's begin and
    // end, after the scene.
    void Render();

    size_t GetLineCount() const { return m_kLines.size(); }
    size_t GetTriangleCount() const { return m_kTriangles.size(); }
    size_t GetSphereCount() const { return m_kSpheres.size(); }
    const std::deque<Text> &GetTexts() const { return m_kTexts; }
    GeInt32 GetSphereIndex() const { return m_iSphere; }

private:
    void RenderLines();
    void RenderTriangles();
    void RenderSpheres();
    void RenderTexts();

    std::deque<Line> m_kLines;
    std::deque<Triangle> m_kTriangles;
    std::deque<Sphere> m_kSpheres;
    std::deque<Text> m_kTexts;
    GeMatrix *m_pCameraLTM;
    GtCharset *m_pCharset;
    CGEObjectFactory *m_pObjFactory;
    GeInt32 m_iSphere;
};

static_assert(sizeof(CGEDebugOutput::Line) == 28, "a line record is 28 bytes");
static_assert(sizeof(CGEDebugOutput::Triangle) == 40, "a triangle record is 40 bytes");
static_assert(sizeof(CGEDebugOutput::Sphere) == 16, "a sphere record is 16 bytes");
static_assert(sizeof(CGEDebugOutput::Text) == 264, "a text record is 264 bytes");

#endif
