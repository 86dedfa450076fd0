// Image operations on the display's frames: conversion between the planar
// 4:2:0 frame and 24-bit, 32-bit and YUY2 pixels, scaling, copying, 3x3
// filters and per-channel equalisation.
//
// Layouts (no row padding unless a pitch is given):
// - Planar 4:2:0 frame of W x H (W, H even), W*H*3/2 bytes: plane 1 luma Y at
//   offset 0 (stride W), plane 2 chroma V (Cr) at W*H, plane 3 chroma U (Cb)
//   at W*H + W*H/4, both (W/2) x (H/2) with stride W/2 (YV12 plane order).
//   Each chroma sample covers the 2x2 luma block at (2x, 2y).
// - 24-bit image: bytes B, G, R per pixel, rows of 3*W bytes, top row first.
// - 32-bit image: bytes B, G, R, X per pixel, rows of 4*W bytes or a pitch.
// - YUY2 image: Y0, U, Y1, V per horizontal pixel pair, rows of 2*W bytes.
//
// Every function is stateless and works on buffers the caller owns and
// sizes; the only memory taken is a work buffer freed before returning. None
// reports an error: null pointers, sizes below 2 and unknown interpolation
// codes make a call do nothing, an odd width or height is handled for its
// even part, and rectangles are cut to their images, so that nothing is ever
// written outside the buffers the sizes describe. When a work buffer cannot
// be had the destination is left untouched.
#pragma once

#include "ipp/ippi.h"

// Whole frame to a 24-bit image (BT.601 studio range):
//   R = 1.164(Y-16) + 1.596(V-128), G = 1.164(Y-16) - 0.813(V-128) - 0.392(U-128),
//   B = 1.164(Y-16) + 2.017(U-128).
void ImageI420ToBGR(unsigned char* dst, const unsigned char* src, int width, int height);

// Whole frame to a 32-bit image with stride 4*W (full-range YUV):
//   R = Y + 1.140(V-128), G = Y - 0.394(U-128) - 0.581(V-128), B = Y + 2.032(U-128).
void ImageI420ToRGB32(unsigned char* dst, const unsigned char* src, int width, int height);
// The same into a destination whose rows are `pitch` bytes apart (a locked
// surface); a pitch below 4*W does nothing.
void ImageI420ToRGB32Pitch(unsigned char* dst, int pitch, const unsigned char* src, int width,
                           int height);

// 24-bit image to a frame (inverse BT.601 studio range): the bytes of a
// packed 4:2:2 conversion and its 4:2:2 to 4:2:0 step, made in one pass
// without the work image: V into plane 2, U into plane 3.
void ImageBGRToI420(unsigned char* dst, const unsigned char* src, int width, int height);

// Scales the source rectangle of `src` (of srcSize) into the destination
// rectangle of `dst` (of dstSize); the chroma planes use every coordinate
// and size halved and the luma's factors. Interpolation 1 nearest, 2 linear,
// 4 cubic.
void ImageResizeI420(unsigned char* dst, const unsigned char* src, int interpolation,
                     IppiSize dstSize, IppiRect dstRect, IppiSize srcSize, IppiRect srcRect);

// The same for 24-bit images.
void ImageResizeBGR(unsigned char* dst, IppiSize dstSize, IppiRect dstRect,
                    const unsigned char* src, IppiSize srcSize, IppiRect srcRect,
                    int interpolation);

// Copies the whole small frame `src` (srcSize) into the large frame `dst`
// (dstSize) with its top-left corner at (x, y); even coordinates and sizes.
void ImageCopyI420In(unsigned char* dst, const unsigned char* src, int x, int y, IppiSize dstSize,
                     IppiSize srcSize);
// Copies the rectangle (x, y, dstSize) of the large frame `src` (srcSize)
// into the small frame `dst` (dstSize).
void ImageCopyI420Out(unsigned char* dst, const unsigned char* src, IppiSize dstSize, int x, int y,
                      IppiSize srcSize);

// 3x3 Gaussian blur and 3x3 sharpening of the picture's interior in 24 bits;
// the one-pixel border keeps the values of the conversion. dst may be src.
void ImageBlurI420(unsigned char* dst, const unsigned char* src, int width, int height);
void ImageSharpenI420(unsigned char* dst, const unsigned char* src, int width, int height);

// Per-channel equalisation (of B, G and R) of a frame or a 24-bit image.
// Variant 0: histogram equalisation; any other: contrast stretch of each
// channel from its minimum and maximum to 0..255. ImageEqualizeI420 may be
// given dst == src; ImageEqualizeBGR needs at least one pixel.
void ImageEqualizeI420(unsigned char* dst, const unsigned char* src, int variant, int width,
                       int height);
void ImageEqualizeBGR(unsigned char* dst, const unsigned char* src, int variant, int width,
                      int height);

// Packs a frame into a YUY2 image: Y(2c), U (plane 3), Y(2c+1), V (plane 2);
// each chroma row serves two rows.
void PackI420ToYUY2(const unsigned char* src, unsigned char* dst, int width, int height);

// Writes the version lines of the image libraries to the debugger output.
void LogIppVersions();
