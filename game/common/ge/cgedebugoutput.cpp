// cgedebugoutput.cpp - the debug queues and their drawing: Z test on and Z
// write off for the shapes, then the texts over everything.
#include "common/ge/cgedebugoutput.h"

#include <cstring>
#include <vector>

#include "common/gameassert.h"
#include "common/ge/cgeobjectfactory.h"
#include "driver/common/gerenderstate.h"
#include "pipe/p2/geim3d.h"
#include "world/baclump.h"

namespace
{
// Loaded through the factory by Init; the path is relative to the working directory.
const char kSphereModel[] = "../common/gfx/sphere.dff";
// Passed to GeIm3DTransform for triangles; lines pass 0.
const GeUInt32 kTriangleFlags = 0x10;

// Packs 8 bits per channel as alpha, red, green, blue: {255,0,0,255} becomes 0xFFFF0000.
GeUInt32 Pack(GeRGBA colour)
{
    return ((GeUInt32)colour.alpha << 24) | ((GeUInt32)colour.red << 16) | ((GeUInt32)colour.green << 8) |
           (GeUInt32)colour.blue;
}

// Zero-initialised, so every field other than position and colour is zero.
GeIm3DVertex Vertex(const GeV3d &position, GeRGBA colour)
{
    GeIm3DVertex vertex = {};
    vertex.position = position;
    vertex.color = Pack(colour);
    return vertex;
}

// The vertices drawn as one primitive; a failed transform draws nothing.
void Draw(std::vector<GeIm3DVertex> &vertices, GeUInt32 flags, GePrimitiveType type)
{
    // GeIm3DEnd is only called after a transform that succeeded, matching it.
    if (GeIm3DTransform(vertices.data(), (GeInt32)vertices.size(), nullptr, flags))
    {
        GeIm3DRenderPrimitive(type);
        GeIm3DEnd();
    }
}
} // namespace

// The charset may fail to be made; RenderTexts then prints nothing. m_iSphere is -1 until Init
// loads the model.
CGEDebugOutput::CGEDebugOutput() : m_pCameraLTM(nullptr), m_pCharset(nullptr), m_pObjFactory(nullptr), m_iSphere(-1)
{
    const GeRGBA white = {255, 255, 255, 255};
    const GeRGBA clear = {0, 0, 0, 0};
    m_pCharset = GtCharsetCreate(&white, &clear);
}

// The charset is the only engine object this class frees; the sphere clump stays in the factory's
// table.
CGEDebugOutput::~CGEDebugOutput()
{
    m_kLines.clear();
    m_kTriangles.clear();
    m_kSpheres.clear();
    m_kTexts.clear();
    if (m_pCharset)
    {
        GtCharsetDestroy(m_pCharset);
    }
}

void CGEDebugOutput::Init(GeMatrix *pCameraLTM, CGEObjectFactory *pObjFactory)
{
    GAME_ASSERT(pCameraLTM && "pCameraLTM");
    GAME_ASSERT(pObjFactory && "pObjFactory");
    m_pCameraLTM = pCameraLTM;
    m_pObjFactory = pObjFactory;
    // A null factory leaves no sphere model, and RenderSpheres then drops queued spheres unseen.
    // Each Init call loads the model into another factory slot.
    m_iSphere = pObjFactory ? pObjFactory->LoadClump(kSphereModel) : -1;
}

void CGEDebugOutput::AddLine(GeReal x0, GeReal y0, GeReal z0, GeReal x1, GeReal y1, GeReal z1, GeUInt8 r,
                             GeUInt8 g, GeUInt8 b)
{
    // Alpha is always 255.
    m_kLines.push_back(Line{{x0, y0, z0}, {x1, y1, z1}, {r, g, b, 255}});
}

void CGEDebugOutput::AddTriangle(GeReal x0, GeReal y0, GeReal z0, GeReal x1, GeReal y1, GeReal z1, GeReal x2,
                                 GeReal y2, GeReal z2, GeUInt8 r, GeUInt8 g, GeUInt8 b, bool filled)
{
    // Outline triangles become three line records, so GetTriangleCount counts filled ones only.
    if (filled)
    {
        m_kTriangles.push_back(Triangle{{{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}}, {r, g, b, 255}});
        return;
    }
    AddLine(x0, y0, z0, x1, y1, z1, r, g, b);
    AddLine(x1, y1, z1, x2, y2, z2, r, g, b);
    AddLine(x2, y2, z2, x0, y0, z0, r, g, b);
}

void CGEDebugOutput::AddSphere(GeReal x, GeReal y, GeReal z, GeReal radius)
{
    m_kSpheres.push_back(Sphere{{x, y, z}, radius});
}

void CGEDebugOutput::AddText(const char *text, GeInt32 x, GeInt32 y)
{
    // The zeroed record and a copy of at most 255 bytes keep the last byte 0, so the text always
    // ends; a null text queues an empty string.
    Text record = {};
    if (text)
    {
        strncpy(record.text, text, sizeof record.text - 1);
    }
    record.x = x;
    record.y = y;
    m_kTexts.push_back(record);
}

void CGEDebugOutput::Render()
{
    // Shapes are hidden behind scene geometry but write no depth. Depth writing is turned back on
    // before the texts; the depth test is left on.
    GeRenderStateSet(geRENDERSTATEZTESTENABLE, (void *)1);
    GeRenderStateSet(geRENDERSTATEZWRITEENABLE, (void *)0);
    RenderLines();
    RenderTriangles();
    RenderSpheres();
    GeRenderStateSet(geRENDERSTATEZWRITEENABLE, (void *)1);
    RenderTexts();
}

void CGEDebugOutput::RenderLines()
{
    if (m_kLines.empty())
    {
        return;
    }
    std::vector<GeIm3DVertex> vertices;
    vertices.reserve(2 * m_kLines.size());
    for (const Line &line : m_kLines)
    {
        vertices.push_back(Vertex(line.start, line.colour));
        vertices.push_back(Vertex(line.end, line.colour));
    }
    // All lines go in one draw. The queue is emptied even when the transform fails, so that
    // frame's lines are lost.
    Draw(vertices, 0, gePRIMTYPELINELIST);
    m_kLines.clear();
}

void CGEDebugOutput::RenderTriangles()
{
    if (m_kTriangles.empty())
    {
        return;
    }
    std::vector<GeIm3DVertex> vertices;
    vertices.reserve(3 * m_kTriangles.size());
    for (const Triangle &triangle : m_kTriangles)
    {
        for (const GeV3d &corner : triangle.corners)
        {
            vertices.push_back(Vertex(corner, triangle.colour));
        }
    }
    Draw(vertices, kTriangleFlags, gePRIMTYPETRILIST);
    m_kTriangles.clear();
}

// The sphere model, moved and scaled for each sphere. The factory holds no
// world, so the model is drawn outside any.
void CGEDebugOutput::RenderSpheres()
{
    if (m_kSpheres.empty())
    {
        return;
    }
    // Without a loaded model nothing is drawn, but the queue is still emptied.
    GpClump *sphere = m_iSphere >= 0 && m_pObjFactory ? m_pObjFactory->GetClump(m_iSphere) : nullptr;
    if (sphere)
    {
        m_pObjFactory->AddClumpToWorld(m_iSphere);
        GeFrame *frame = GpClumpGetFrame(sphere);
        for (const Sphere &s : m_kSpheres)
        {
            const GeV3d scale = {s.radius, s.radius, s.radius};
            // Replace-then-preconcat scales the model by the radius before moving it. Radius 2 at
            // (5,0,0) gives the model twice its size, centred on (5,0,0).
            GeFrameTranslate(frame, &s.centre, geCOMBINEREPLACE);
            GeFrameScale(frame, &scale, geCOMBINEPRECONCAT);
            GpClumpRender(sphere);
        }
        // The frame keeps the last sphere's transform afterwards.
        m_pObjFactory->RemoveClumpFromWorld(m_iSphere);
    }
    m_kSpheres.clear();
}

void CGEDebugOutput::RenderTexts()
{
    if (m_pCharset)
    {
        for (const Text &text : m_kTexts)
        {
            GtCharsetPrint(m_pCharset, text.text, text.x, text.y);
        }
    }
    // Texts are dropped even when there is no charset to print them.
    m_kTexts.clear();
}
