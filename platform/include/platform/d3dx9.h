// d3dx9.h - the part of the D3DX9 utility library the engine calls: a few
// matrix and vector helpers and the vertex-shader assembler with its result
// buffer. Matrices are 16 floats, row-major, for row vectors (v' = v x M),
// as in d3d9.h. Implemented in platform/d3dx9/.
#ifndef PLATFORM_D3DX9_H
#define PLATFORM_D3DX9_H

#include "platform/d3d9.h"

#define _FACDD 0x876
#define MAKE_DDHRESULT(code) MAKE_HRESULT(1, _FACDD, code)
#define D3DXERR_INVALIDDATA MAKE_DDHRESULT(2905)

// D3DXAssembleShader flags: only the debug flag is used, and it adds nothing
// to the tokens here.
#define D3DXSHADER_DEBUG (1 << 0)

struct D3DXMATRIX : D3DMATRIX {};
struct D3DXVECTOR3 : D3DVECTOR {};

// A block of bytes handed out by D3DX (assembled tokens, error text).
struct ID3DXBuffer : IUnknown {
    virtual void *GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};
typedef ID3DXBuffer *LPD3DXBUFFER;

// Preprocessor definitions and include handlers: accepted for the signature,
// only NULL is supported.
typedef struct _D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
} D3DXMACRO;
struct ID3DXInclude;
typedef ID3DXInclude *LPD3DXINCLUDE;

// pOut = pM1 x pM2. Every helper returns pOut; pOut may be one of the inputs.
D3DXMATRIX *D3DXMatrixMultiply(D3DXMATRIX *pOut, const D3DXMATRIX *pM1, const D3DXMATRIX *pM2);
// pOut = (pM1 x pM2) transposed.
D3DXMATRIX *D3DXMatrixMultiplyTranspose(D3DXMATRIX *pOut, const D3DXMATRIX *pM1, const D3DXMATRIX *pM2);
D3DXMATRIX *D3DXMatrixTranspose(D3DXMATRIX *pOut, const D3DXMATRIX *pM);
// (v, 1) x M, divided by the resulting w.
D3DXVECTOR3 *D3DXVec3TransformCoord(D3DXVECTOR3 *pOut, const D3DXVECTOR3 *pV, const D3DXMATRIX *pM);
// (v, 0) x M: the upper 3 x 3 part only.
D3DXVECTOR3 *D3DXVec3TransformNormal(D3DXVECTOR3 *pOut, const D3DXVECTOR3 *pV, const D3DXMATRIX *pM);

// Assembles SrcDataLen bytes of vertex-shader text (vs_1_1, vs_2_0, vs_2_x)
// into Direct3D 9 shader tokens. On success *ppShader holds the tokens; on
// failure it is NULL, the result is D3DXERR_INVALIDDATA and, when
// ppErrorMsgs is given, *ppErrorMsgs holds a zero-terminated message naming
// the line.
HRESULT D3DXAssembleShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO *pDefines, LPD3DXINCLUDE pInclude,
                           DWORD Flags, LPD3DXBUFFER *ppShader, LPD3DXBUFFER *ppErrorMsgs);

#endif
