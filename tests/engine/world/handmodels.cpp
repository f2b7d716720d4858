// handmodels.cpp - model chunks from the chunk tables.
#include "handmodels.h"

#include <cstring>

namespace {

// Copies the float's bits into a word so that PutU32 writes its four bytes.
void PutReal(Bytes *bytes, float value)
{
    GeUInt32 word;
    memcpy(&word, &value, sizeof(word));
    PutU32(bytes, word);
}

void Append(Bytes *bytes, const Bytes &more)
{
    bytes->insert(bytes->end(), more.begin(), more.end());
}

// A chunk of the type around the body.
Bytes Chunk(GeUInt32 type, const Bytes &body)
{
    Bytes bytes;
    PutHeader(&bytes, type, (GeUInt32)body.size());
    Append(&bytes, body);
    return bytes;
}

// An extension chunk, type 3, with an empty body.
Bytes EmptyExtension()
{
    return Chunk(3, {});
}

// A material struct chunk and an empty extension are wrapped in a type-7 chunk. The list's struct
// gives a count of 1 and slot 0, and the whole is wrapped in type 8.
Bytes WhiteMaterialList()
{
    Bytes material;
    PutU32(&material, 0);          // flags
    PutU32(&material, 0xFFFFFFFF); // white, opaque
    PutU32(&material, 0);          // unused
    PutU32(&material, 0);          // not textured
    for (int i = 0; i < 3; i++)
        PutReal(&material, 1.0f);  // ambient, specular, diffuse
    Bytes materialBody = Chunk(1, material);
    Append(&materialBody, EmptyExtension());
    Bytes list;
    PutU32(&list, 1);
    PutU32(&list, 0xFFFFFFFF); // slot 0: a material chunk follows
    Bytes body = Chunk(1, list);
    Append(&body, Chunk(7, materialBody));
    return Chunk(8, body);
}

} // namespace

// The struct body comes to 200 bytes, in the order GeoStreamTest's offsets assume: counts,
// colours, coordinates, triangles, sphere, two flags, positions, normals.
Bytes HandGeometry(bool withMeshes)
{
    Bytes info;
    PutU32(&info, 0x1001C); // prelit, normals, one set (flag and count)
    PutU32(&info, 2);
    PutU32(&info, 4);
    PutU32(&info, 1);
    for (int v = 0; v < 4; v++)
        PutU32(&info, 0xFF8040C0); // prelit colour c0 40 80 ff
    for (int v = 0; v < 4; v++)
    {
        // Bit 0 of the vertex sets u and bit 1 clears v, giving the quad's corners (0,1), (1,1),
        // (0,0) and (1,0).
        PutReal(&info, (v & 1) ? 1.0f : 0.0f);
        PutReal(&info, (v & 2) ? 0.0f : 1.0f);
    }
    // Each triangle is two words: vertex 0 high and vertex 1 low, then vertex 2 high and the
    // material low. This gives (0, 1, 2) and (1, 3, 2), both of slot 0.
    PutU32(&info, 0u << 16 | 1);
    PutU32(&info, 2u << 16 | 0);
    PutU32(&info, 1u << 16 | 3);
    PutU32(&info, 2u << 16 | 0);
    PutReal(&info, 0.0f); // sphere
    PutReal(&info, 0.0f);
    PutReal(&info, 0.0f);
    PutReal(&info, 1.5f);
    PutU32(&info, 1); // positions
    PutU32(&info, 1); // normals
    for (int v = 0; v < 4; v++)
    {
        // Positions run from -1 to 1 on x and y by bits 0 and 1, so vertex 3 has y = 1. All
        // normals are +z.
        PutReal(&info, (v & 1) ? 1.0f : -1.0f);
        PutReal(&info, (v & 2) ? 1.0f : -1.0f);
        PutReal(&info, 0.0f);
    }
    for (int v = 0; v < 4; v++)
    {
        PutReal(&info, 0.0f);
        PutReal(&info, 0.0f);
        PutReal(&info, 1.0f);
    }
    Bytes body = Chunk(1, info);
    Append(&body, WhiteMaterialList());
    Bytes extension;
    if (withMeshes)
    {
        Bytes mesh;
        // The six indices 0, 1, 2, 1, 3, 2 are the two triangles above, in order.
        for (GeUInt32 word : {0u, 1u, 6u, 6u, 0u, 0u, 1u, 2u, 1u, 3u, 2u})
            PutU32(&mesh, word); // list, 1 mesh, 6 indices; 6 of slot 0
        extension = Chunk(0x50E, mesh);
    }
    Append(&body, Chunk(3, extension));
    return Chunk(15, body);
}

// The last word holds the kind in its high 16 bits and the flags in its low bits. The light test
// writes spot lights as kind 129.
Bytes HandLight(GeUInt32 kind, GeUInt32 flags)
{
    Bytes info;
    PutReal(&info, 10.0f);
    PutReal(&info, 1.0f);
    PutReal(&info, 0.5f);
    PutReal(&info, 0.0f);
    PutReal(&info, -0.5f);
    PutU32(&info, flags | kind << 16);
    Bytes body = Chunk(1, info);
    Append(&body, EmptyExtension());
    return Chunk(18, body);
}

// The record is an atomic record of four words with flags 5 third. It is followed by the quad with
// its meshes and an empty extension.
Bytes HandAtomic()
{
    Bytes record;
    for (GeUInt32 word : {0u, 0u, 5u, 0u})
        PutU32(&record, word);
    Bytes body = Chunk(1, record);
    Append(&body, HandGeometry(true));
    Append(&body, EmptyExtension());
    return Chunk(20, body);
}

HandClump HandBuiltClump(int numLights, int numCameras, bool embedGeometry)
{
    HandClump clump = {};
    Bytes body;
    Bytes counts;
    PutU32(&counts, 1);
    PutU32(&counts, (GeUInt32)numLights);
    PutU32(&counts, (GeUInt32)numCameras);
    // The clump header and the struct header come before the counts.
    clump.countsAt = 12 + 12;
    Append(&body, Chunk(1, counts));

    Bytes frames;
    PutU32(&frames, 1);
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (float value : identity)
        PutReal(&frames, value);
    PutU32(&frames, 0xFFFFFFFF); // no parent
    PutU32(&frames, 3);          // matrix flags
    Bytes frameList = Chunk(1, frames);
    Append(&frameList, EmptyExtension());
    Append(&body, Chunk(14, frameList));

    Bytes numGeoms;
    // An embedded geometry leaves the list empty and puts the quad in the atomic instead.
    PutU32(&numGeoms, embedGeometry ? 0 : 1);
    Bytes geometryList = Chunk(1, numGeoms);
    if (!embedGeometry)
        Append(&geometryList, HandGeometry(true));
    // Each offset adds the 12-byte clump header, the body so far, and the 12-byte headers that
    // precede the field.
    clump.numGeomsAt = 12 + body.size() + 12 + 12;
    Append(&body, Chunk(26, geometryList));

    Bytes record;
    for (GeUInt32 word : {0u, 0u, 5u, 0u})
        PutU32(&record, word);
    Bytes atomic = Chunk(1, record);
    if (embedGeometry)
        Append(&atomic, HandGeometry(true));
    Append(&atomic, EmptyExtension());
    clump.atomicFrameAt = 12 + body.size() + 12 + 12;
    Append(&body, Chunk(20, atomic));

    for (int i = 0; i < numLights + numCameras; i++)
    {
        Bytes index;
        PutU32(&index, 0);
        // Records the frame index of the first light and of the first camera. With no lights, i ==
        // 0 is also numLights, so only slot 1 is set and slot 0 stays 0.
        if (i == 0 || i == numLights)
            clump.memberFramesAt[i < numLights ? 0 : 1] = 12 + body.size() + 12;
        Append(&body, Chunk(1, index));
        if (i < numLights)
        {
            Append(&body, HandLight((GeUInt32)(128 + i), 3));
            continue;
        }
        Bytes camera;
        for (float value : {0.5f, 0.5f, 0.0f, 0.0f, 0.1f, 100.0f, 50.0f})
            PutReal(&camera, value);
        PutU32(&camera, 1); // perspective
        Bytes cameraBody = Chunk(1, camera);
        Append(&cameraBody, EmptyExtension());
        Append(&body, Chunk(5, cameraBody));
    }
    Append(&body, EmptyExtension());
    clump.bytes = Chunk(16, body);
    return clump;
}
