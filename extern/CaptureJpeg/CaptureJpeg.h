#pragma once

// Small wrapper over libjpeg that decodes a JPEG image held in memory into
// packed 24-bit RGB rows.

#include <cstdint>

// Parameter block of the wrapper. The decoder uses ptr, width, height, status,
// components and the input fields; the others are kept zero.
struct _jpegdata
{
    uint8_t* ptr;              // destination pixels (JpegRead), advanced row by row
    int width;
    int height;
    void* output_file;
    int aritcoding;
    int CCIR601sampling;
    int smoothingfactor;
    int quality;
    void* hWnd;
    int status;                // 0 success, 1 failure
    int components;
    // The memory image to decode. Each call keeps its own read position, so
    // several pictures may be decoded at once on different threads.
    const uint8_t* input;
    uint32_t inputLength;
    // Room at ptr, in bytes. JpegRead refuses to write more than this.
    uint64_t outputCapacity;
};

// Largest width or height either call accepts: pictures are menu textures,
// and a hostile header must not make the decoder reserve huge buffers (a
// progressive picture gets room for every coefficient of its stated size as
// decompression starts). Not named JPEG_MAX_DIMENSION: libjpeg defines that
// macro as 65500, and it would silently stand in for this bound.
constexpr unsigned kCaptureJpegMaxSide = 4096;

// Reads the header and prepares decompression to RGB: fills width, height and
// components (always 3 on success). status 1 when the header does not read,
// the colour space cannot become RGB, or a side exceeds kCaptureJpegMaxSide.
void JpegInfo(_jpegdata* data);

// Decodes the whole image into ptr, rows of width * 3 bytes, top row first.
// status 1 when the image fails anywhere (libjpeg's corrupt-data warnings
// included), its data ends before the image does, the output would not fit in
// outputCapacity, or the dimensions differ from what JpegInfo reported.
void JpegRead(_jpegdata* data);
