// modelbuilder.cpp - the test models and their describer.
#include "support/modelbuilder.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "gecamera.h"

// The helpers are declared up front so that the public builders and describers can come before
// their definitions.
static GpMaterial *ColouredMaterial(GeUInt8 red, GeUInt8 green, GeUInt8 blue);
static void SetTriangle(GpGeometry *geometry, GeInt32 index, GeUInt16 a, GeUInt16 b, GeUInt16 c,
                        GpMaterial *material);
static GpGeometry *Finish(GpGeometry *geometry);
static std::string Real(GeReal value);
static std::string DescribeFrame(GeFrame *frame, const std::map<const GpGeometry *, int> &shares);

// ---------------------------------------------------------------------------
// Models

GpGeometry *BuildCube(void)
{
    // The eight corners are shared by all twelve triangles, so normals and coordinates are per
    // corner and not per face.
    GpGeometry *cube = GpGeometryCreate(8, 12, gpGEOMETRYLIT | gpGEOMETRYVERTEXNORMALS |
                                                   gpWORLDTEXTURED);
    GpMorphTarget *target = GpGeometryGetMorphTarget(cube, 0);
    GeV3d *verts = GpMorphTargetGetVertices(target);
    GeV3d *normals = GpMorphTargetGetVertexNormals(target);
    GpTexCoords *uv = GpGeometryGetVertexTexCoords(cube, 1);
    for (GeInt32 v = 0; v < 8; v++)
    {
        // The bits of v choose the sign on each axis: bit 0 for x, bit 1 for y, bit 2 for z. For
        // example v = 5 (binary 101) gives (0.5, -0.5, 0.5). Normalising the corner's position
        // gives a normal pointing outward along the diagonal, (±1, ±1, ±1)/√3.
        verts[v] = {(v & 1) ? 0.5f : -0.5f, (v & 2) ? 0.5f : -0.5f, (v & 4) ? 0.5f : -0.5f};
        GeV3dNormalize(&normals[v], &verts[v]);
        // Only the x and y bits set the coordinates, so corners that differ only in z share the
        // same u and v.
        uv[v] = {(v & 1) ? 1.0f : 0.0f, (v & 2) ? 1.0f : 0.0f};
    }
    // The triangles come in pairs, one pair per face: z = -0.5 (corners 0 to 3), z = +0.5, y =
    // -0.5 (0, 1, 4, 5), y = +0.5, x = -0.5 (0, 2, 4, 6), x = +0.5.
    static const GeUInt16 faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                          {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},
                                          {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    GpMaterial *red = ColouredMaterial(255, 0, 0);
    for (GeInt32 t = 0; t < 12; t++)
        SetTriangle(cube, t, faces[t][0], faces[t][1], faces[t][2], red);
    GpMaterialDestroy(red);
    return Finish(cube);
}

GpGeometry *BuildShadedBox(GeReal halfSize, GeRGBA color)
{
    static const GeUInt16 faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                          {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},
                                          {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    // Triangles t and t + 1 make up one face, so t / 2 picks that face's shade; triangles 6 and 7,
    // the y = +0.5 face, get 90 percent.
    static const int shade[6] = {100, 55, 70, 90, 80, 60}; // percent, per face
    // There are 36 vertices, three for each triangle, so the faces share no corner and each keeps
    // its own flat shade.
    GpGeometry *box = GpGeometryCreate(36, 12, gpGEOMETRYPRELITCOLOURS);
    GeV3d *verts = GpMorphTargetGetVertices(GpGeometryGetMorphTarget(box, 0));
    GeRGBA *colours = GpGeometryGetPreLightColors(box);
    GpMaterial *white = ColouredMaterial(255, 255, 255);
    for (GeInt32 t = 0; t < 12; t++)
    {
        const int percent = shade[t / 2];
        for (int k = 0; k < 3; k++)
        {
            const int v = faces[t][k];
            verts[t * 3 + k] = {(v & 1) ? halfSize : -halfSize, (v & 2) ? halfSize : -halfSize,
                                (v & 4) ? halfSize : -halfSize};
            // The scaling is done in integers and truncates: red 200 at 55 percent gives 200 * 55
            // / 100 = 110. Alpha is kept as it was given.
            colours[t * 3 + k] = {(GeUInt8)(color.red * percent / 100), (GeUInt8)(color.green * percent / 100),
                                  (GeUInt8)(color.blue * percent / 100), color.alpha};
        }
        // Triangle t uses its own vertices 3t, 3t + 1 and 3t + 2.
        SetTriangle(box, t, (GeUInt16)(t * 3), (GeUInt16)(t * 3 + 1), (GeUInt16)(t * 3 + 2), white);
    }
    GpMaterialDestroy(white);
    return Finish(box);
}

GpGeometry *BuildQuad(GeRGBA color)
{
    GpGeometry *quad = GpGeometryCreate(4, 2, quadFormat);
    GpMorphTarget *target = GpGeometryGetMorphTarget(quad, 0);
    GeV3d *verts = GpMorphTargetGetVertices(target);
    GeV3d *normals = GpMorphTargetGetVertexNormals(target);
    GpTexCoords *uv = GpGeometryGetVertexTexCoords(quad, 1);
    GeRGBA *colours = GpGeometryGetPreLightColors(quad);
    for (GeInt32 v = 0; v < 4; v++)
    {
        // Bit 0 gives x and bit 1 gives y, so vertex 0 is (-1, -1), 1 is (1, -1), 2 is (-1, 1) and
        // 3 is (1, 1), all at z = 0.
        verts[v] = {(v & 1) ? 1.0f : -1.0f, (v & 2) ? 1.0f : -1.0f, 0.0f};
        normals[v] = {0.0f, 0.0f, 1.0f};
        // v is flipped against y: the bottom corners get v = 1 and the top corners v = 0, so (-1,
        // -1) maps to (0, 1) and (1, 1) to (1, 0).
        uv[v] = {(v & 1) ? 1.0f : 0.0f, (v & 2) ? 0.0f : 1.0f};
        colours[v] = color;
    }
    GpMaterial *white = ColouredMaterial(255, 255, 255);
    // Both triangles, 0-1-2 and 1-3-2, wind counter-clockwise when seen from +z, the same way the
    // normals point.
    SetTriangle(quad, 0, 0, 1, 2, white);
    SetTriangle(quad, 1, 1, 3, 2, white);
    GpMaterialDestroy(white);
    return Finish(quad);
}

GpGeometry *BuildMorphPair(void)
{
    GpGeometry *pair = GpGeometryCreate(3, 1, gpGEOMETRYVERTEXNORMALS);
    // The geometry is created with one morph target and this call adds the second, so the loop
    // below fills targets 0 and 1.
    GpGeometryAddMorphTarget(pair);
    for (GeInt32 m = 0; m < 2; m++)
    {
        GpMorphTarget *target = GpGeometryGetMorphTarget(pair, m);
        GeV3d *verts = GpMorphTargetGetVertices(target);
        GeV3d *normals = GpMorphTargetGetVertexNormals(target);
        // Target 1 doubles the legs of the triangle: (0,0,0), (2,0,0), (0,2,0) against (0,0,0),
        // (1,0,0), (0,1,0).
        GeReal size = m ? 2.0f : 1.0f;
        verts[0] = {0.0f, 0.0f, 0.0f};
        verts[1] = {size, 0.0f, 0.0f};
        verts[2] = {0.0f, size, 0.0f};
        for (GeInt32 v = 0; v < 3; v++)
            normals[v] = {0.0f, 0.0f, 1.0f};
    }
    GpMaterial *green = ColouredMaterial(0, 255, 0);
    SetTriangle(pair, 0, 0, 1, 2, green);
    GpMaterialDestroy(green);
    return Finish(pair);
}

GpClump *BuildSceneClump(void)
{
    GeFrame *root = GeFrameCreate();
    GeFrame *child = GeFrameCreate();
    GeFrame *grandchild = GeFrameCreate();
    const GeV3d rootPos = {0.0f, 1.0f, 2.0f};
    const GeV3d childPos = {3.0f, 0.0f, 0.0f};
    const GeV3d yAxis = {0.0f, 1.0f, 0.0f};
    const GeV3d scale = {2.0f, 1.0f, 1.0f};
    GeFrameTranslate(root, &rootPos, geCOMBINEREPLACE);
    // The rotation is combined after the child's translation, which replaces its matrix first, so
    // the order of these two calls decides the child's matrix.
    GeFrameTranslate(child, &childPos, geCOMBINEREPLACE);
    GeFrameRotate(child, &yAxis, 90.0f, geCOMBINEPOSTCONCAT);
    GeFrameScale(grandchild, &scale, geCOMBINEREPLACE);
    GeFrameAddChild(root, child);
    GeFrameAddChild(child, grandchild);

    GpClump *clump = GpClumpCreate();
    GpClumpSetFrame(clump, root);
    GpGeometry *cube = BuildCube();
    GeFrame *frames[3] = {root, child, grandchild};
    for (GeInt32 i = 0; i < 3; i++)
    {
        GpAtomic *atomic = GpAtomicCreate();
        // All three atomics are given the same cube, so DescribeClump reports that one geometry is
        // shared by 3.
        GpAtomicSetGeometry(atomic, cube, 0);
        GpAtomicSetFrame(atomic, frames[i]);
        // The last atomic takes no part in intersection queries.
        if (i == 2)
            GpAtomicSetFlags(atomic, gpATOMICRENDER);
        GpClumpAddAtomic(clump, atomic);
    }
    GpGeometryDestroy(cube);

    GpLight *point = GpLightCreate(gpLIGHTPOINT);
    const GeRGBAReal warm = {1.0f, 0.5f, 0.25f, 1.0f};
    GpLightSetColor(point, &warm);
    GpLightSetRadius(point, 50.0f);
    GpLightSetFrame(point, child);
    GpClumpAddLight(clump, point);
    GpLight *spot = GpLightCreate(gpLIGHTSPOT);
    GpLightSetRadius(spot, 100.0f);
    GpLightSetConeAngle(spot, 0.5f);
    GpLightSetFlags(spot, gpLIGHTLIGHTATOMICS);
    GpLightSetFrame(spot, grandchild);
    GpClumpAddLight(clump, spot);

    GeCamera *camera = GeCameraCreate();
    // A view window of 0.5 by 0.375 is in a 4:3 ratio.
    const GeV2d window = {0.5f, 0.375f};
    GeCameraSetViewWindow(camera, &window);
    GeCameraSetFarClipPlane(camera, 500.0f);
    GeCameraSetFrame(camera, root);
    GpClumpAddCamera(clump, camera);
    return clump;
}

// ---------------------------------------------------------------------------
// Descriptions

std::string DescribeGeometry(const GpGeometry *geometry)
{
    // The first line holds the counts and flags; each array after it is printed only when it is
    // present.
    std::string text = "geometry flags " + std::to_string(geometry->flags) + " vertices " +
                       std::to_string(geometry->numVertices) + " triangles " +
                       std::to_string(geometry->numTriangles) + " sets " +
                       std::to_string(geometry->numTexCoordSets) + "\n";
    for (GeInt32 v = 0; geometry->preLitColours && v < geometry->numVertices; v++)
    {
        const GeRGBA &c = geometry->preLitColours[v];
        text += " colour " + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                std::to_string(c.blue) + "," + std::to_string(c.alpha);
    }
    for (GeInt32 set = 0; set < geometry->numTexCoordSets; set++)
    {
        // The null check is made for each coordinate set, so a set without an array adds nothing
        // while the other sets are still printed.
        for (GeInt32 v = 0; geometry->texCoords[set] && v < geometry->numVertices; v++)
            text += " uv " + Real(geometry->texCoords[set][v].u) + "," +
                    Real(geometry->texCoords[set][v].v);
    }
    for (GeInt32 t = 0; geometry->triangles && t < geometry->numTriangles; t++)
    {
        const GpTriangle &tri = geometry->triangles[t];
        text += " tri " + std::to_string(tri.vertIndex[0]) + "," +
                std::to_string(tri.vertIndex[1]) + "," + std::to_string(tri.vertIndex[2]) +
                " m" + std::to_string(tri.matIndex);
    }
    for (GeInt32 m = 0; m < geometry->numMorphTargets; m++)
    {
        const GpMorphTarget &target = geometry->morphTargets[m];
        const GeSphere &s = target.boundingSphere;
        // Each morph target starts a new line with its bounding sphere, followed by its vertices
        // and normals when it has them.
        text += "\n target sphere " + Real(s.center.x) + "," + Real(s.center.y) + "," +
                Real(s.center.z) + " r" + Real(s.radius);
        for (GeInt32 v = 0; target.verts && v < geometry->numVertices; v++)
            text += " v " + Real(target.verts[v].x) + "," + Real(target.verts[v].y) + "," +
                    Real(target.verts[v].z);
        for (GeInt32 v = 0; target.normals && v < geometry->numVertices; v++)
            text += " n " + Real(target.normals[v].x) + "," + Real(target.normals[v].y) + "," +
                    Real(target.normals[v].z);
    }
    for (GeInt32 i = 0; i < geometry->matList.numMaterials; i++)
    {
        // Only each material's colour is described; its other properties do not appear.
        const GeRGBA *c = GpMaterialGetColor(geometry->matList.materials[i]);
        text += "\n material " + std::to_string(c->red) + "," + std::to_string(c->green) + "," +
                std::to_string(c->blue) + "," + std::to_string(c->alpha);
    }
    return text + "\n";
}

std::string DescribeClump(GpClump *clump)
{
    std::map<const GpGeometry *, int> shares;
    // The lambda captures nothing, so it converts to the plain callback pointer; the map reaches
    // it through data, and each atomic adds one to the count for its geometry pointer.
    GpClumpForAllAtomics(
        clump,
        [](GpAtomic *atomic, void *data) -> GpAtomic * {
            (*(std::map<const GpGeometry *, int> *)data)[atomic->geometry]++;
            return atomic;
        },
        &shares);
    // The geometry count is the number of distinct geometry pointers. BuildSceneClump gives
    // atomics 3, lights 2, cameras 1 and geometries 1.
    std::string text = "clump atomics " + std::to_string(GpClumpGetNumAtomics(clump)) +
                       " lights " + std::to_string(GpClumpGetNumLights(clump)) + " cameras " +
                       std::to_string(GpClumpGetNumCameras(clump)) + " geometries " +
                       std::to_string(shares.size()) + "\n";
    GeFrame *root = GpClumpGetFrame(clump);
    return text + (root ? DescribeFrame(root, shares) : "no frame\n");
}

// ---------------------------------------------------------------------------
// Internal helpers

static GpMaterial *ColouredMaterial(GeUInt8 red, GeUInt8 green, GeUInt8 blue)
{
    GpMaterial *material = GpMaterialCreate();
    // Alpha is always 255, so every material these builders make is opaque.
    GeRGBA color = {red, green, blue, 255};
    GpMaterialSetColor(material, &color);
    return material;
}

static void SetTriangle(GpGeometry *geometry, GeInt32 index, GeUInt16 a, GeUInt16 b, GeUInt16 c,
                        GpMaterial *material)
{
    // The index must be below the geometry's triangle count, since it indexes the triangle array
    // directly.
    GpTriangle *triangle = &GpGeometryGetTriangles(geometry)[index];
    GpGeometryTriangleSetVertexIndices(geometry, triangle, a, b, c);
    GpGeometryTriangleSetMaterial(geometry, triangle, material);
}

// Spheres from the vertices, then the meshes.
static GpGeometry *Finish(GpGeometry *geometry)
{
    // Each morph target gets a sphere calculated from its own vertices before the geometry is
    // unlocked, so a morph pair ends up with two different spheres.
    for (GeInt32 m = 0; m < GpGeometryGetNumMorphTargets(geometry); m++)
    {
        GpMorphTarget *target = GpGeometryGetMorphTarget(geometry, m);
        GeSphere sphere;
        GpMorphTargetCalcBoundingSphere(target, &sphere);
        GpMorphTargetSetBoundingSphere(target, &sphere);
    }
    return GpGeometryUnlock(geometry);
}

static std::string Real(GeReal value)
{
    char text[32];
    // %.5g keeps five significant digits, so a value that shifts in its last float bits after a
    // round trip still prints the same: 0.70710677 prints as "0.70711".
    snprintf(text, sizeof(text), "%.5g", (double)value);
    return text;
}

static std::string DescribeObject(GeObject *object,
                                  const std::map<const GpGeometry *, int> &shares)
{
    // The object is cast to the type its header names.
    switch (object->type)
    {
    case geOBJECTTYPEATOMIC: {
        GpAtomic *atomic = (GpAtomic *)object;
        const GpInterpolator &in = atomic->interpolator;
        std::string text = "  atomic flags " + std::to_string(GpAtomicGetFlags(atomic)) +
                           " morph " + std::to_string(in.startMorphTarget) + "-" +
                           std::to_string(in.endMorphTarget) + " shared by " +
                           std::to_string(shares.count(atomic->geometry)
                                              ? shares.at(atomic->geometry)
                                              : 0) +
                           "\n";
        return text + (atomic->geometry ? DescribeGeometry(atomic->geometry) : "no geometry\n");
    }
    case geOBJECTTYPELIGHT: {
        GpLight *light = (GpLight *)object;
        const GeRGBAReal *c = GpLightGetColor(light);
        return "  light kind " + std::to_string(GpLightGetType(light)) + " flags " +
               std::to_string(GpLightGetFlags(light)) + " radius " +
               Real(GpLightGetRadius(light)) + " colour " + Real(c->red) + "," +
               Real(c->green) + "," + Real(c->blue) + "," + Real(c->alpha) + " cone " +
               Real(GpLightGetConeAngle(light)) + "\n";
    }
    case geOBJECTTYPECAMERA: {
        GeCamera *camera = (GeCamera *)object;
        const GeV2d *window = GeCameraGetViewWindow(camera);
        return "  camera window " + Real(window->x) + "," + Real(window->y) + " clip " +
               Real(GeCameraGetNearClipPlane(camera)) + "-" +
               Real(GeCameraGetFarClipPlane(camera)) + " projection " +
               std::to_string((int)GeCameraGetProjection(camera)) + "\n";
    }
    default:
        // An object of any other type is given only by its type number.
        return "  object of type " + std::to_string(object->type) + "\n";
    }
}

// The frame's matrix rows and objects, then its children's descriptions in
// sorted order, so that sibling order does not matter.
static std::string DescribeFrame(GeFrame *frame, const std::map<const GpGeometry *, int> &shares)
{
    const GeMatrix *m = GeFrameGetMatrix(frame);
    std::string text = "frame";
    // The rows are printed as right, up, at, then pos; the root in BuildSceneClump ends with the
    // pos row "0,1,2".
    for (const GeV3d *row : {&m->right, &m->up, &m->at, &m->pos})
        text += " " + Real(row->x) + "," + Real(row->y) + "," + Real(row->z);
    text += "\n";
    std::vector<std::string> objects;
    // The attached objects form a linked list that ends at its terminator and not at null.
    GeLink *end = GeLinkListGetTerminator(&frame->attachedObjects);
    for (GeLink *link = GeLinkListGetFirstLLLink(&frame->attachedObjects); link != end;
         link = link->next)
    {
        // GELLLINKGETDATA finds the object that holds this frameLink member.
        GeObjectHasFrame *object = GELLLINKGETDATA(link, GeObjectHasFrame, frameLink);
        objects.push_back(DescribeObject(&object->object, shares));
    }
    // Sorting the objects' text makes the order they were attached in irrelevant.
    std::sort(objects.begin(), objects.end());
    std::vector<std::string> children;
    for (GeFrame *child = frame->child; child; child = child->next)
        children.push_back(DescribeFrame(child, shares));
    // The children are sorted by their full text, subtrees included, so equal hierarchies print
    // the same whatever the sibling order.
    std::sort(children.begin(), children.end());
    for (const std::string &object : objects)
        text += object;
    for (const std::string &child : children)
        text += "{\n" + child + "}\n";
    return text;
}
