#pragma once

// Helpers of the graphics stand-in's tests: a pixel-space 2D set-up, quads,
// and tilers written independently of the stand-in's texel fetches, so that a
// layout mistake on either side shows.

#include "platform/gx/gx.h"

#include <string>
#include <vector>

namespace gxtest
{

// Pixel coordinates (x right, y down) map 1:1 to the EFB; a vertex z in 0..1
// becomes that depth. One stage passing the vertex colour, no textures, depth
// and blending off, channel 0 unlit from the vertex.
void setup2D();
// The same state without touching the EFB.
void state2D();
// Position (f32 x3) and colour (direct) descriptors.
void describeColored();
// Position, colour and texture coordinate 0 (all direct, f32).
void describeTextured();
// One stage: texture map 0 through coordinate 0 times the rasterised colour.
void modulateStage();
// Textured descriptors and one stage passing the texture of map 0, sampled
// through coordinate 0.
void textureOnlyStage();
// The video frame's conversion in four stages: the chroma planes of maps 1
// and 2 through coordinate 1, the luma of map 0 through coordinate 0 (both
// generated from texture coordinate 0), register 0 the base, the konst
// colours of the three textured stages, register 1 the last stage's swizzle.
void videoConversionStages(const s16 base[4], const u32 konst[3], const s16 swizzle[4]);
void quadColored(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, u32 rgba);
void quadTextured(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, u32 rgba, f32 s0 = 0.0f, f32 t0 = 0.0f, f32 s1 = 1.0f, f32 t1 = 1.0f);

// Linear RGBA bytes (r, g, b, a per texel) to the tiled layouts.
std::vector<u8> tileRGBA8(const std::vector<u8>& rgba, u32 w, u32 h);
std::vector<u8> tileRGB565(const std::vector<u8>& rgba, u32 w, u32 h);
// Intensity from red, alpha from alpha.
std::vector<u8> tileIA8(const std::vector<u8>& rgba, u32 w, u32 h);
std::vector<u8> tileI8(const std::vector<u8>& rgba, u32 w, u32 h);
// DXT1 blocks (8 bytes each, little-endian colours, rows of 4x4 blocks) to
// CMPR 8x8 tiles of four sub-blocks.
std::vector<u8> dxt1ToCmpr(const u8* blocks, u32 w, u32 h);

// The vector forms a test holds to the same bytes: 0 every form the host
// has (AVX-512 where it has it), 1 AVX2 at most, 2 SSE2. Returns the form's
// name; useVectorForm(0) puts the host's own forms back.
const char* useVectorForm(u32 form);
constexpr u32 kVectorForms = 3;

// Reads an RGBA PNG with libpng; false when it cannot.
bool readPng(const std::string& path, std::vector<u8>& rgba, u32& w, u32& h);
// Runs a shell command; its exit status.
int run(const std::string& command);
std::string tempDir();
// The picture in the PNG `drawn` against the reference PNG `golden`, byte for
// byte, a difference reported as a test failure (the drawn file is then kept in
// a fresh temporary directory). With QK_WII_UPDATE_GOLDEN=1 the drawn picture
// becomes the reference first. The drawn picture's RGBA bytes.
std::vector<u8> expectPngMatchesGolden(const std::string& golden, const std::string& drawn);

} // namespace gxtest
