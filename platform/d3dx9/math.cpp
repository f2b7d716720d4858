// math.cpp - the D3DX9 matrix and vector helpers: products and transposes of
// row-major 4 x 4 matrices and the transforms of 3-vectors. Each result is
// computed into a local first, so an output that is also an input comes out
// right.
#include <cstring>

#include "platform/d3dx9.h"

namespace {

void multiply(const D3DXMATRIX &a, const D3DXMATRIX &b, float r[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
}

}  // namespace

D3DXMATRIX *D3DXMatrixMultiply(D3DXMATRIX *pOut, const D3DXMATRIX *pM1, const D3DXMATRIX *pM2)
{
    float r[4][4];
    multiply(*pM1, *pM2, r);
    std::memcpy(pOut->m, r, sizeof r);
    return pOut;
}

D3DXMATRIX *D3DXMatrixMultiplyTranspose(D3DXMATRIX *pOut, const D3DXMATRIX *pM1, const D3DXMATRIX *pM2)
{
    float r[4][4];
    multiply(*pM1, *pM2, r);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pOut->m[i][j] = r[j][i];
    return pOut;
}

D3DXMATRIX *D3DXMatrixTranspose(D3DXMATRIX *pOut, const D3DXMATRIX *pM)
{
    float r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i][j] = pM->m[j][i];
    std::memcpy(pOut->m, r, sizeof r);
    return pOut;
}

D3DXVECTOR3 *D3DXVec3TransformCoord(D3DXVECTOR3 *pOut, const D3DXVECTOR3 *pV, const D3DXMATRIX *pM)
{
    const float x = pV->x, y = pV->y, z = pV->z;
    float r[4];
    for (int j = 0; j < 4; ++j) r[j] = x * pM->m[0][j] + y * pM->m[1][j] + z * pM->m[2][j] + pM->m[3][j];
    float k = 1.0f / r[3];
    pOut->x = r[0] * k;
    pOut->y = r[1] * k;
    pOut->z = r[2] * k;
    return pOut;
}

D3DXVECTOR3 *D3DXVec3TransformNormal(D3DXVECTOR3 *pOut, const D3DXVECTOR3 *pV, const D3DXMATRIX *pM)
{
    const float x = pV->x, y = pV->y, z = pV->z;
    pOut->x = x * pM->m[0][0] + y * pM->m[1][0] + z * pM->m[2][0];
    pOut->y = x * pM->m[0][1] + y * pM->m[1][1] + z * pM->m[2][1];
    pOut->z = x * pM->m[0][2] + y * pM->m[1][2] + z * pM->m[2][2];
    return pOut;
}
