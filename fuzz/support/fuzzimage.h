// fuzzimage.h - what the image targets share: a description of an image to
// compare a read with its re-read, and the round trip and seeds of the
// image file formats (a file read, written back and read again).
#ifndef FUZZ_SUPPORT_FUZZIMAGE_H
#define FUZZ_SUPPORT_FUZZIMAGE_H

#include "geimage.h"
#include "support/fuzztarget.h"

// Size, depth and a checksum of the rows and palette the image holds.
std::string FuzzDescribeImage(const GeImage *image);

using FuzzImageFileRead = GeImage *(*)(const GeChar *imageName);
using FuzzImageFileWrite = GeImage *(*)(GeImage *image, const GeChar *imageName);

// Reads the bytes as an image file; when that succeeds, writes the image as
// a file of the same format and reads it again: aborts when the write fails
// or the two reads disagree.
void FuzzImageFileRoundTrip(const uint8_t *data, size_t size, FuzzImageFileRead read,
                            FuzzImageFileWrite write);
// Files as the format's writer makes them, from small images of each depth.
void FuzzImageFileSeeds(FuzzSeeds *seeds, FuzzImageFileWrite write);

#endif
