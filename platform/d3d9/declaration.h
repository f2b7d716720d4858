// declaration.h - making vertex declaration objects.
#ifndef PLATFORM_D3D9_DECLARATION_H
#define PLATFORM_D3D9_DECLARATION_H

#include "resources.h"

namespace sw {

// Checks the elements (types, usages, streams, offsets, no usage twice, an
// end marker within MAXD3DDECLLENGTH) and copies them (CreateVertexDeclaration).
HRESULT makeVertexDeclaration(Device *device, const D3DVERTEXELEMENT9 *elements, VertexDeclaration **out);

}  // namespace sw

#endif
