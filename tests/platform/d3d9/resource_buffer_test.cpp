// resource_buffer_test.cpp - vertex and index buffers, vertex declarations
// and shader objects: lock ranges, write-only buffers reading back,
// DISCARD and NOOVERWRITE, GetDeclaration, token streams.
#include <vector>

#include "d3d9_fixture.h"

namespace d3d9test {
namespace {

using D3D9BufferTest = D3D9DeviceTest;

// A size of 0 locks from the offset to the end, and the returned pointer is the offset past the
// whole-buffer base. Offsets up to 100 are valid, including an empty lock at the very end. 96+8
// runs past the end, and 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, yet both must be refused.
TEST_F(D3D9BufferTest, LockRangesMustLieInsideTheBuffer)
{
    IDirect3DVertexBuffer9 *vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(100, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, NULL), D3D_OK);
    struct Case {
        UINT offset, size;
        HRESULT expected;
        ptrdiff_t at;
    };
    const Case cases[] = {
        {0, 0, D3D_OK, 0},   {0, 100, D3D_OK, 0}, {40, 0, D3D_OK, 40}, {96, 4, D3D_OK, 96},
        {100, 0, D3D_OK, 100}, {96, 8, D3DERR_INVALIDCALL, -1}, {101, 0, D3DERR_INVALIDCALL, -1},
        {0xFFFFFFF0u, 0x20, D3DERR_INVALIDCALL, -1},
    };
    void *base = nullptr;
    // The base address comes from a full lock, so later pointers can be measured against it.
    ASSERT_EQ(vb->Lock(0, 0, &base, 0), D3D_OK);
    vb->Unlock();
    for (const Case &c : cases) {
        // p starts non-null so the test can see a refused Lock set it to null.
        void *p = reinterpret_cast<void *>(1);
        EXPECT_EQ(vb->Lock(c.offset, c.size, &p, 0), c.expected) << c.offset << "+" << c.size;
        if (c.expected == D3D_OK) {
            EXPECT_EQ((BYTE *)p - (BYTE *)base, c.at);
            vb->Unlock();
        } else {
            EXPECT_EQ(p, nullptr);
        }
    }
    // Every lock above was paired with an Unlock, so one more Unlock has nothing to release.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Release(), 0u);
}

// Twelve bytes hold six 16-bit indices. Locking 4 bytes at offset 4 reads indices 2 and 3, which
// are both 2 in the written data, whatever the pool.
TEST_F(D3D9BufferTest, WriteOnlyBuffersReadBackWhatWasWrittenInEveryPool)
{
    for (D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_DEFAULT, D3DPOOL_SYSTEMMEM}) {
        IDirect3DIndexBuffer9 *ib = nullptr;
        ASSERT_EQ(dev->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, pool, &ib, NULL), D3D_OK);
        const uint16_t written[6] = {0, 1, 2, 2, 1, 3};
        void *p = nullptr;
        ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
        std::memcpy(p, written, sizeof written);
        ib->Unlock();
        ASSERT_EQ(ib->Lock(4, 4, &p, D3DLOCK_NOSYSLOCK), D3D_OK);
        uint16_t back[2];
        std::memcpy(back, p, sizeof back);
        ib->Unlock();
        EXPECT_EQ(back[0], 2);
        EXPECT_EQ(back[1], 2);
        D3DINDEXBUFFER_DESC desc;
        ib->GetDesc(&desc);
        EXPECT_EQ(desc.Format, D3DFMT_INDEX16);
        EXPECT_EQ(desc.Pool, pool);
        ib->Release();
    }
}

// The test writes 0x11 everywhere, then takes a NOOVERWRITE lock of the second half and writes
// nothing. Byte 3, in the untouched first half, must still read 0x11. Once discard scrambling is
// switched on, a DISCARD lock is expected to return 0xCD filler instead of the old contents.
TEST_F(D3D9BufferTest, NoOverwriteKeepsTheContentsAndDiscardMayNot)
{
    IDirect3DVertexBuffer9 *vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(16, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb, NULL),
              D3D_OK);
    void *p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, D3DLOCK_DISCARD), D3D_OK);
    std::memset(p, 0x11, 16);
    vb->Unlock();
    ASSERT_EQ(vb->Lock(8, 8, &p, D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK), D3D_OK);
    vb->Unlock();
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    EXPECT_EQ(((BYTE *)p)[3], 0x11);
    vb->Unlock();

    D3D9TestSetScrambleDiscard(TRUE);
    ASSERT_EQ(vb->Lock(0, 0, &p, D3DLOCK_DISCARD), D3D_OK);
    EXPECT_EQ(((BYTE *)p)[3], 0xCD);
    vb->Unlock();
    vb->Release();
}

TEST_F(D3D9BufferTest, BufferCreationRefusals)
{
    IDirect3DVertexBuffer9 *vb = nullptr;
    // A zero-length buffer is refused, and so is DYNAMIC usage in the managed pool.
    EXPECT_EQ(dev->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &vb, NULL), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->CreateVertexBuffer(16, D3DUSAGE_DYNAMIC, 0, D3DPOOL_MANAGED, &vb, NULL), D3DERR_INVALIDCALL);
    IDirect3DIndexBuffer9 *ib = nullptr;
    // An index buffer needs an index format, so A8R8G8B8 is refused.
    EXPECT_EQ(dev->CreateIndexBuffer(16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, NULL), D3DERR_INVALIDCALL);
    // The injected failure hits the next CreateIndexBuffer only: that call returns E_OUTOFMEMORY
    // and the one after succeeds.
    D3D9TestFailCall("CreateIndexBuffer", E_OUTOFMEMORY, 0, 1);
    EXPECT_EQ(dev->CreateIndexBuffer(16, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, NULL), E_OUTOFMEMORY);
    EXPECT_EQ(dev->CreateIndexBuffer(16, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, NULL), D3D_OK);
    ib->Release();
}

// The reported count includes the D3DDECL_END marker, so four elements give 5. Offsets follow
// element sizes: FLOAT3 takes 12 bytes, DEC3N takes 4, so the colour starts at 16. The texture
// coordinate sits in stream 1 at offset 0.
TEST_F(D3D9BufferTest, GetDeclarationGivesBackExactlyTheElements)
{
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_DEC3N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {1, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9 *decl = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(elements, &decl), D3D_OK);
    UINT count = 0;
    ASSERT_EQ(decl->GetDeclaration(NULL, &count), D3D_OK);
    EXPECT_EQ(count, 5u);
    D3DVERTEXELEMENT9 back[5];
    ASSERT_EQ(decl->GetDeclaration(back, &count), D3D_OK);
    // The comparison covers all 40 bytes, end marker included, so the copy must match the input
    // field for field.
    EXPECT_EQ(std::memcmp(back, elements, sizeof elements), 0);
    static_assert(sizeof(D3DVERTEXELEMENT9) == 8, "elements reach files as 8 bytes");

    // A new object per call, and Release counts down to zero.
    IDirect3DVertexDeclaration9 *other = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(elements, &other), D3D_OK);
    EXPECT_NE(other, decl);
    other->Release();
    // AddRef and Release return the new count, so a created declaration starts at 1.
    EXPECT_EQ(decl->AddRef(), 2u);
    EXPECT_EQ(decl->Release(), 1u);
    EXPECT_EQ(decl->Release(), 0u);
}

TEST_F(D3D9BufferTest, MalformedDeclarationsAreRefused)
{
    struct Case {
        const char *what;
        D3DVERTEXELEMENT9 first;
    };
    // Type 18 is one past D3DDECLTYPE_UNUSED, which the layout test numbers 17. The FLOAT3 at
    // offset 2 is not on a 4-byte boundary.
    const Case cases[] = {
        {"unknown type", {0, 0, 18, 0, D3DDECLUSAGE_POSITION, 0}},
        {"stream out of range", {9, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}},
        {"unaligned offset", {0, 2, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}},
        {"usage index too large", {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 16}},
    };
    for (const Case &c : cases) {
        D3DVERTEXELEMENT9 elements[] = {c.first, D3DDECL_END()};
        IDirect3DVertexDeclaration9 *decl = nullptr;
        EXPECT_EQ(dev->CreateVertexDeclaration(elements, &decl), D3DERR_INVALIDCALL) << c.what;
        EXPECT_EQ(decl, nullptr);
    }
    // No end marker within the longest declaration.
    std::vector<D3DVERTEXELEMENT9> endless(MAXD3DDECLLENGTH + 2);
    for (size_t i = 0; i < endless.size(); ++i)
        endless[i] = {0, (WORD)(i * 4), D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, (BYTE)(i % 16)};
    IDirect3DVertexDeclaration9 *decl = nullptr;
    EXPECT_EQ(dev->CreateVertexDeclaration(endless.data(), &decl), D3DERR_INVALIDCALL);
    // The same usage twice.
    const D3DVERTEXELEMENT9 twice[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                       {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                       D3DDECL_END()};
    EXPECT_EQ(dev->CreateVertexDeclaration(twice, &decl), D3DERR_INVALIDCALL);
}

// The comment token's payload includes 0x0000FFFF. GetFunction must still return all 11 DWORDs (44
// bytes), which holds only if the parser skips comment payloads instead of stopping at the first
// end token.
TEST_F(D3D9BufferTest, ShaderObjectsKeepTheirTokenStream)
{
    // vs_1_1: dcl_position v0; mov oPos, v0; end, with a comment whose
    // payload looks like an end token.
    const DWORD tokens[] = {0xFFFE0101, 0x0002FFFE, 0x0000FFFF, 0x12345678, 0x0000001F, 0x80000000, 0x900F0000,
                            0x00000001, 0xC00F0000, 0x90E40000, 0x0000FFFF};
    IDirect3DVertexShader9 *vs = nullptr;
    // Hardware vertex processing runs what the capabilities report (2.0 by
    // default), software processing the same programs.
    ASSERT_EQ(dev->CreateVertexShader(tokens, &vs), D3D_OK);
    vs->Release();
    // The fixture's device is released and replaced, in the same member, by one using software
    // vertex processing.
    dev->Release();
    D3DPRESENT_PARAMETERS p = windowedParameters(window);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &dev), D3D_OK);
    ASSERT_EQ(dev->CreateVertexShader(tokens, &vs), D3D_OK);
    UINT size = 0;
    ASSERT_EQ(vs->GetFunction(NULL, &size), D3D_OK);
    EXPECT_EQ(size, sizeof tokens);
    // GetFunction with a NULL buffer reports the size in bytes, so dividing by 4 gives the DWORD
    // count.
    std::vector<DWORD> back(size / 4);
    ASSERT_EQ(vs->GetFunction(back.data(), &size), D3D_OK);
    EXPECT_EQ(std::memcmp(back.data(), tokens, sizeof tokens), 0);
    ASSERT_EQ(dev->SetVertexShader(vs), D3D_OK);
    // The test expects Release to reach 0 while the shader is still set, so binding it holds no
    // counted reference.
    EXPECT_EQ(vs->Release(), 0u);
    EXPECT_EQ(dev->SetVertexShader(NULL), D3D_OK);

    // A pixel shader needs the capability; none is reported by default.
    const DWORD ps[] = {0xFFFF0101, 0x0000FFFF};
    IDirect3DPixelShader9 *shader = nullptr;
    // No pixel shader capability is reported, so even this minimal program is refused.
    EXPECT_EQ(dev->CreatePixelShader(ps, &shader), D3DERR_INVALIDCALL);
    const DWORD wrongType[] = {0xFFFF0101, 0x0000FFFF};
    // The tokens match the pixel shader above, so CreateVertexShader must refuse them.
    EXPECT_EQ(dev->CreateVertexShader(wrongType, &vs), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d9test
