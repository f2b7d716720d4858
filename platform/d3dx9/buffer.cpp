// buffer.cpp - the D3DX9 buffer object (see buffer.h).
#include "buffer.h"

#include <cstring>
#include <new>

namespace dx {

namespace {

// Starts with one reference, owned by the caller of createBuffer. Release deletes the object and
// its bytes when the count reaches zero. QueryInterface returns no interface for any id.
struct Buffer final : ID3DXBuffer {
    ULONG refs = 1;
    DWORD size = 0;
    unsigned char *bytes = nullptr;

    ~Buffer() override { delete[] bytes; }
    HRESULT QueryInterface(REFIID, void **ppvObject) override
    {
        if (ppvObject) *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        // A Release with no references left returns 0 and does not delete again.
        if (refs == 0) return 0;
        ULONG left = --refs;
        if (left == 0) delete this;
        return left;
    }
    void *GetBufferPointer() override { return bytes; }
    DWORD GetBufferSize() override { return size; }
};

}  // namespace

ID3DXBuffer *createBuffer(const void *data, DWORD size)
{
    Buffer *b = new (std::nothrow) Buffer();
    if (!b) return nullptr;
    // A zero size still allocates one byte, so GetBufferPointer is not null, while GetBufferSize
    // reports 0.
    b->bytes = new (std::nothrow) unsigned char[size ? size : 1];
    if (!b->bytes) {
        delete b;
        return nullptr;
    }
    if (size) std::memcpy(b->bytes, data, size);
    b->size = size;
    return b;
}

}  // namespace dx
