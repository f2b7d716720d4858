// gedevice.h - the core's view of the rendering driver: the GeDevice block
// with the system-request function, the standard-function slots and the
// request codes that the core sends.
#ifndef GEDEVICE_H
#define GEDEVICE_H

#include "plcore/getypes.h"

struct GeIm2DVertex;

enum GePrimitiveType
{
    gePRIMTYPENAPRIMTYPE = 0,
    gePRIMTYPELINELIST = 1,
    gePRIMTYPEPOLYLINE = 2,
    gePRIMTYPETRILIST = 3,
    gePRIMTYPETRISTRIP = 4,
    gePRIMTYPETRIFAN = 5,
    gePRIMTYPEPOINTLIST = 6
};

// Engine render states are numbered 1 to 30; the value is one pointer-sized
// word (an integer, a pointer, a colour or the bits of a GeReal).
typedef GeInt32 GeRenderState;

// A driver operation in a standard-function slot.
typedef BOOL (*GeStandardFunc)(void *out, void *inOut, GeInt32 in);

typedef BOOL (*GeSystemFunc)(GeInt32 request, void *out, void *inOut, GeInt32 in);
typedef BOOL (*GeRenderStateSetFunction)(GeRenderState state, void *value);
typedef BOOL (*GeRenderStateGetFunction)(GeRenderState state, void *value);
typedef BOOL (*GeIm2DRenderLineFunction)(GeIm2DVertex *vertices, GeInt32 numVertices,
                                         GeInt32 vert1, GeInt32 vert2);
typedef BOOL (*GeIm2DRenderTriangleFunction)(GeIm2DVertex *vertices, GeInt32 numVertices,
                                             GeInt32 vert1, GeInt32 vert2, GeInt32 vert3);
typedef BOOL (*GeIm2DRenderPrimitiveFunction)(GePrimitiveType primType,
                                              GeIm2DVertex *vertices, GeInt32 numVertices);
typedef BOOL (*GeIm2DRenderIndexedPrimitiveFunction)(GePrimitiveType primType,
                                                     GeIm2DVertex *vertices,
                                                     GeInt32 numVertices,
                                                     GeUInt16 *indices, GeInt32 numIndices);

// The driver block; the driver owns one and request 4 copies it into the
// engine instance.
struct GeDevice
{
    GeReal gammaValue;
    GeSystemFunc fpSystemRequest;
    GeReal nearScreenZ;
    GeReal farScreenZ;
    GeRenderStateSetFunction fpRenderStateSet;
    GeRenderStateGetFunction fpRenderStateGet;
    GeIm2DRenderLineFunction fpIm2DRenderLine;
    GeIm2DRenderTriangleFunction fpIm2DRenderTriangle;
    GeIm2DRenderPrimitiveFunction fpIm2DRenderPrimitive;
    GeIm2DRenderIndexedPrimitiveFunction fpIm2DRenderIndexedPrimitive;
};

// System requests (the request codes of fpSystemRequest).
enum GeDeviceSystemRequest
{
    geDEVICESYSTEMOPEN = 0,
    geDEVICESYSTEMCLOSE = 1,
    geDEVICESYSTEMSTART = 2,
    geDEVICESYSTEMSTOP = 3,
    geDEVICESYSTEMREGISTER = 4,
    geDEVICESYSTEMGETNUMMODES = 5,
    geDEVICESYSTEMGETMODEINFO = 6,
    geDEVICESYSTEMUSEMODE = 7,
    geDEVICESYSTEMFOCUS = 8,
    geDEVICESYSTEMGETMODE = 10,
    geDEVICESYSTEMSTANDARDS = 11,
    geDEVICESYSTEMGETTEXMEMSIZE = 12,
    geDEVICESYSTEMGETNUMSUBSYSTEMS = 13,
    geDEVICESYSTEMGETSUBSYSTEMINFO = 14,
    geDEVICESYSTEMGETCURRENTSUBSYSTEM = 15,
    geDEVICESYSTEMSETSUBSYSTEM = 16,
    geDEVICESYSTEMFINALIZESTART = 17,
    geDEVICESYSTEMINITIATESTOP = 18,
    geDEVICESYSTEMGETMAXTEXTURESIZE = 19,
    geDEVICESYSTEMGETID = 22
};

// Standard-function slots; every caller names its slot.
enum GeStandardSlot
{
    geSTANDARDNASTANDARD = 0,
    geSTANDARDCAMERABEGINUPDATE = 1,
    geSTANDARDRGBTOPIXEL = 2,
    geSTANDARDPIXELTORGB = 3,
    geSTANDARDRASTERCREATE = 4,
    geSTANDARDRASTERDESTROY = 5,
    geSTANDARDIMAGEGETRASTER = 6,
    geSTANDARDRASTERSETIMAGE = 7,
    geSTANDARDTEXTURESETRASTER = 8,
    geSTANDARDIMAGEFINDRASTERFORMAT = 9,
    geSTANDARDCAMERAENDUPDATE = 10,
    geSTANDARDSETRASTERCONTEXT = 11,
    geSTANDARDRASTERSUBRASTER = 12,
    geSTANDARDRASTERCLEARRECT = 13,
    geSTANDARDRASTERCLEAR = 14,
    geSTANDARDRASTERLOCK = 15,
    geSTANDARDRASTERUNLOCK = 16,
    geSTANDARDRASTERRENDER = 17,
    geSTANDARDRASTERRENDERSCALED = 18,
    geSTANDARDRASTERRENDERFAST = 19,
    geSTANDARDRASTERSHOWRASTER = 20,
    geSTANDARDCAMERACLEAR = 21,
    geSTANDARDHINTRENDERF2B = 22, // (NULL, NULL, TRUE for front-to-back order)
    geSTANDARDRASTERLOCKPALETTE = 23,
    geSTANDARDRASTERUNLOCKPALETTE = 24,
    geSTANDARDNATIVETEXTUREGETSIZE = 25,
    geSTANDARDNATIVETEXTUREREAD = 26,
    geSTANDARDNATIVETEXTUREWRITE = 27,
    geSTANDARDRASTERGETMIPLEVELS = 28,
    geSTANDARDNUMOFSTANDARD = 29
};

// Sends a request to the driver; a declined request gets the core's default
// where there is one, else E_GE_SYSTEMREQUEST and FALSE.
BOOL _geDeviceSystemRequest(GeDevice *device, GeInt32 requestID, void *out, void *inOut,
                            GeInt32 in);

// The driver's two entry points, reached through the installed driver.
GeDevice *_geDeviceGetHandle(void);
BOOL _geDeviceRegisterPlugin(void);

#endif
