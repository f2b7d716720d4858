// testing_d3d9.h - test hooks of the software Direct3D 9 device (see testing.h).
#ifndef PLATFORM_TESTING_D3D9_H
#define PLATFORM_TESTING_D3D9_H

#endif
