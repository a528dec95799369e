#pragma once

// Host stand-in for the console's graphics library: a state recorder in front
// of a software rasteriser that draws into an embedded frame buffer (EFB) of
// 640 x 456 pixels. The calls mirror the effects the console back end asks
// for (vertex descriptions, matrices, texture environment, textures, depth,
// blending); the frame leaves through reads of the EFB or writeEfbPng.
//
// Conventions:
// - Matrices are the library's column-vector form: p' = M x p, a 3x4 matrix
//   holds rows of (x, y, z, translation).
// - Packed colours are the 32-bit value 0xRRGGBBAA, in calls and in vertex
//   arrays alike (arrays are read as native u32 words, never as bytes).
// - Vertex arrays hold native floats and s16 values, read in place.
// - Misuse (a vertex outside a primitive, an index past its array, a null or
//   short texture buffer, an unknown enumeration value, a draw from a thread
//   that is not current) is logged once per kind, counted, and draws nothing.
//   Nothing reads or writes outside the memory the caller declared.
// - One thread draws at a time: setCurrentThread names it (init makes the
//   caller current).

#include "core/Types.h"

namespace gx
{

inline constexpr u32 EFB_WIDTH = 640;
inline constexpr u32 EFB_HEIGHT = 456;
inline constexpr u32 MAX_TEV_STAGES = 16;
inline constexpr u32 MAX_TEX_COORDS = 8;
inline constexpr u32 MAX_TEX_MAPS = 8;
inline constexpr u32 MAX_DRAW_THREADS = 16;
inline constexpr u32 POSITION_MATRIX_COUNT = 10;
inline constexpr u32 TEX_MATRIX_COUNT = 10;
inline constexpr u32 DEPTH_MAX = 0xFFFFFF;

// Position matrices are addressed by id, a multiple of 3 (0, 3, ... 27), as in
// the matrix-index attribute of a vertex stream.
inline constexpr u32 positionMatrixId(u32 slot) { return slot * 3; }
// Texture matrices 0..9; TEX_MATRIX_IDENTITY needs no load.
inline constexpr u32 TEX_MATRIX_IDENTITY = TEX_MATRIX_COUNT;

enum PixelFormat : u32 { PixelFormat_RGB8_Z24 = 0, PixelFormat_RGB565_Z16 = 1 };

enum Primitive : u32
{
    Primitive_Points,
    Primitive_Lines,
    Primitive_LineStrip,
    Primitive_Triangles,
    Primitive_TriangleStrip,
    Primitive_TriangleFan,
    Primitive_Quads,
};

// Vertex attributes, in the order their values come in a vertex.
enum Attribute : u32
{
    Attribute_MatrixIndex,
    Attribute_Position,
    Attribute_Color0,
    Attribute_TexCoord0,  // .. Attribute_TexCoord0 + 7
    Attribute_Count = Attribute_TexCoord0 + MAX_TEX_COORDS,
};
enum InputType : u32 { Input_None, Input_Direct, Input_Index8, Input_Index16 };
enum ComponentType : u32 { Component_F32, Component_S16 };

enum ProjectionType : u32 { Projection_Perspective, Projection_Orthographic };
enum CullMode : u32 { Cull_None, Cull_Front, Cull_Back, Cull_All };

enum Compare : u32
{
    Compare_Never,
    Compare_Less,
    Compare_Equal,
    Compare_LessEqual,
    Compare_Greater,
    Compare_NotEqual,
    Compare_GreaterEqual,
    Compare_Always,
};
enum AlphaOp : u32 { AlphaOp_And, AlphaOp_Or, AlphaOp_Xor, AlphaOp_Xnor };

enum BlendMode : u32 { Blend_None, Blend_Blend, Blend_Logic, Blend_Subtract };
enum BlendFactor : u32
{
    Factor_Zero,
    Factor_One,
    Factor_SrcColor,
    Factor_InvSrcColor,
    Factor_DstColor,
    Factor_InvDstColor,
    Factor_SrcAlpha,
    Factor_InvSrcAlpha,
    Factor_DstAlpha,
    Factor_InvDstAlpha,
};
enum LogicOp : u32 { Logic_Clear, Logic_Copy, Logic_NoOp, Logic_Set, Logic_Invert, Logic_And, Logic_Or, Logic_Xor };

// ---- colour channel and texture coordinate generation
enum ColorSource : u32 { Source_Register, Source_Vertex };
enum TexGenType : u32 { TexGen_Mtx2x4, TexGen_Mtx3x4 };
enum TexGenSource : u32
{
    TexGenSrc_Position,
    TexGenSrc_Tex0,  // .. TexGenSrc_Tex0 + 7: the vertex's coordinate sets
};

// ---- texture environment
inline constexpr u32 TEX_COORD_NONE = 0xFF;
inline constexpr u32 TEX_MAP_NONE = 0xFF;
enum RasterChannel : u32 { Channel_Color0, Channel_Zero, Channel_None };

enum TevColorArg : u32
{
    CC_CPrev, CC_APrev, CC_C0, CC_A0, CC_C1, CC_A1, CC_C2, CC_A2,
    CC_TexC, CC_TexA, CC_RasC, CC_RasA, CC_One, CC_Half, CC_Konst, CC_Zero,
};
enum TevAlphaArg : u32 { CA_APrev, CA_A0, CA_A1, CA_A2, CA_TexA, CA_RasA, CA_Konst, CA_Zero };
enum TevOp : u32 { TevOp_Add, TevOp_Sub };
enum TevBias : u32 { Bias_Zero, Bias_AddHalf, Bias_SubHalf };
enum TevScale : u32 { Scale_1, Scale_2, Scale_4, Scale_Half };
enum TevReg : u32 { Reg_Prev, Reg_0, Reg_1, Reg_2 };
// Konst selections: fixed fractions, a whole konst colour, or one channel of it
// replicated. Colour stages accept all of them; alpha stages all but KSel_K*.
enum KonstSel : u32
{
    KSel_1, KSel_7_8, KSel_3_4, KSel_5_8, KSel_1_2, KSel_3_8, KSel_1_4, KSel_1_8,
    KSel_K0, KSel_K1, KSel_K2, KSel_K3,
    KSel_K0_R, KSel_K1_R, KSel_K2_R, KSel_K3_R,
    KSel_K0_G, KSel_K1_G, KSel_K2_G, KSel_K3_G,
    KSel_K0_B, KSel_K1_B, KSel_K2_B, KSel_K3_B,
    KSel_K0_A, KSel_K1_A, KSel_K2_A, KSel_K3_A,
};
enum SwapChannel : u32 { Ch_Red, Ch_Green, Ch_Blue, Ch_Alpha };
// Whole-stage set-ups: texture x rasterised colour; the texture laid over the
// colour by its alpha; the colour tinted towards white by the texture; the
// texture alone; the rasterised colour alone.
enum TevPreset : u32 { Tev_Modulate, Tev_Decal, Tev_Blend, Tev_Replace, Tev_PassColor };

// ---- textures
enum TexFormat : u32 { TexFmt_I8, TexFmt_IA8, TexFmt_RGB565, TexFmt_RGBA8, TexFmt_CMPR };
enum WrapMode : u32 { Wrap_Clamp, Wrap_Repeat, Wrap_Mirror };
enum TexFilter : u32
{
    Filter_Near,
    Filter_Linear,
    Filter_NearMipNear,
    Filter_LinMipNear,
    Filter_NearMipLin,
    Filter_LinMipLin,
};
// Anisotropic filtering: the most samples along the footprint's long axis.
enum Anisotropy : u32 { Aniso_1, Aniso_2, Aniso_4 };

// A texture object: the description of texels in caller memory. Owned by the
// caller; loadTexObject copies it into a texture map.
struct TexObject
{
    const u8* data = nullptr;
    u32 dataSize = 0;
    u16 width = 0;
    u16 height = 0;
    TexFormat format = TexFmt_RGBA8;
    WrapMode wrapS = Wrap_Clamp;
    WrapMode wrapT = Wrap_Clamp;
    bool mipmap = false;
    TexFilter minFilter = Filter_Linear;
    TexFilter magFilter = Filter_Linear;
    f32 minLod = 0.0f;
    f32 maxLod = 0.0f;
    f32 lodBias = 0.0f;
    // Recorded for the back end; the host sampler takes one sample a texel
    // and ignores them.
    bool biasClamp = false;
    bool edgeLod = false;
    Anisotropy maxAniso = Aniso_1;
    bool valid = false;
};

// ---------------------------------------------------------------- set-up
// Resets every piece of state to its power-on value, clears the EFB to opaque
// black at maximum depth and makes the calling thread current.
void init();
// init without the EFB: every piece of state back to its power-on value, the
// calling thread current, the pictures drawn so far kept.
void resetState();
// The thread allowed to draw from now on is the calling one.
void setCurrentThread();
// Misuse reports since init (each kind is printed only once).
u32 getMisuseCount();
// Threads that draw large primitives and copies, the caller included (1: the
// caller alone, the default). The pictures are the same for every count.
void setDrawThreads(u32 count);
u32 getDrawThreads();
// Work of the caller's own, shared with the drawing threads while they are
// idle: job(argument, part, parts) for every part of `parts`, in any order
// and on any of them, returning once all are done. While they draw, or
// without helpers, the caller does it all as part 0 of 1 rather than wait.
// The job touches no graphics state, nor bytes that a draw or copy reads or
// writes before the next sync. Never called from a part or a drawing band.
void shareWithDrawThreads(void (*job)(void* argument, u32 part, u32 parts), void* argument, u32 parts);

// ---------------------------------------------------------------- frame buffer
// Format of the EFB: RGB8 with 24-bit depth, or RGB565 with 16-bit depth (colour
// and depth written are reduced to those precisions).
void setPixelFormat(PixelFormat format);
// Fills the whole EFB with a colour and a depth (0..DEPTH_MAX), ignoring scissor.
void clearEfb(u32 rgba, u32 depth);
// Colour of one EFB pixel as 0xRRGGBBAA; 0 outside the EFB.
u32 peekColor(u32 x, u32 y);
// Depth of one EFB pixel (0..DEPTH_MAX); 0 outside the EFB.
u32 peekDepth(u32 x, u32 y);
// The blend state used by direct pixel writes (pokeColor), apart from draws.
void pokeBlendMode(BlendMode mode, BlendFactor src, BlendFactor dst, LogicOp op);
// Writes one pixel through the poke blend state; nothing outside the EFB.
void pokeColor(u32 x, u32 y, u32 rgba);
// The EFB's colour as rows of R, G, B, A bytes, EFB_WIDTH x EFB_HEIGHT.
const u8* efbColorBytes();
// Writes the EFB's colour to a PNG file (RGBA, 8 bits); false when it cannot.
bool writeEfbPng(const char* path);

// ---------------------------------------------------------------- render targets
// The host's stand-in for a second screen: the remote's own picture is drawn
// into an EFB of its own, of the main one's size, which nothing copies to the
// television. Every EFB call above works on the current target.
enum Target : u32
{
    Target_Main = 0,
    Target_Remote0 = 1,
    Target_Count = 2,
};
// Makes `target` the current one once the commands written so far have run.
// A target selected for the first time starts opaque black at maximum depth.
void selectTarget(Target target);
Target currentTarget();
// A target's colour (EFB_WIDTH x EFB_HEIGHT rows of R, G, B, A) once the
// commands written so far have run (only the current one waits for them);
// null for a target never selected since init.
const u8* targetColorBytes(Target target);

// ---------------------------------------------------------------- transform
// Viewport in EFB pixels with its depth range (depth = far + z x (far - near)
// for a clip-space z/w in -1..0, clamped to 0..1).
void setViewport(f32 x, f32 y, f32 width, f32 height, f32 nearZ, f32 farZ);
// As setViewport, moved up half a line when field is 0 (field rendering).
void setViewportJitter(f32 x, f32 y, f32 width, f32 height, f32 nearZ, f32 farZ, u32 field);
// Pixels outside this rectangle are never written.
void setScissor(u32 x, u32 y, u32 width, u32 height);
// Front faces are clockwise on screen (y down).
void setCullMode(CullMode mode);
void setProjection(const f32 matrix[4][4], ProjectionType type);
// Loads position matrix `id` (positionMatrixId(0..9)).
void loadPositionMatrix(const f32 matrix[3][4], u32 id);
// The position matrix used by vertices without a matrix-index attribute.
void setCurrentMatrix(u32 id);
// Loads texture matrix 0..9; a 2x4 matrix uses the first two rows.
void loadTextureMatrix(const f32 matrix[3][4], u32 slot);
void setPointSize(f32 pixels);
void setLineWidth(f32 pixels);

// ---------------------------------------------------------------- vertices
void clearVertexDescriptors();
void setVertexDescriptor(Attribute attribute, InputType type);
// Component count (position 2 or 3, texture coordinates 1 or 2), type and the
// fraction bits of s16 values. Colours are always RGBA8.
void setVertexFormat(Attribute attribute, u32 components, ComponentType type, u32 fractionBits);
// Array of an indexed attribute: element i is `stride` bytes after element
// i - 1; indices whose element does not lie inside `size` bytes are refused.
void setArray(Attribute attribute, const void* base, u32 stride, u32 size);
// Opens a primitive of `count` vertices; it is drawn when the last vertex is
// complete. A primitive still open is dropped.
void begin(Primitive primitive, u32 count);
// Closes the primitive; one with missing vertices is misuse and not drawn.
void end();
// Values of the current vertex, in attribute order (each call fills the next
// attribute the descriptors enable).
void vertexMatrixIndex(u8 id);
void vertexPosition(f32 x, f32 y);
void vertexPosition(f32 x, f32 y, f32 z);
void vertexPosition(s16 x, s16 y);
void vertexPosition(s16 x, s16 y, s16 z);
void vertexColor(u32 rgba);
void vertexTexCoord(f32 s, f32 t);
void vertexTexCoord(s16 s, s16 t);
// Index of the next attribute when it is indexed (8 or 16 bits as described).
void vertexIndex8(u8 index);
void vertexIndex16(u16 index);

// ---------------------------------------------------------------- colour channel
void setChannelCount(u32 count);
// Channel 0 (colour and alpha). Lit with no lights it gives material x
// ambient; unlit, the material colour.
void setChannelControl(bool lighting, ColorSource ambient, ColorSource material);
void setChannelAmbient(u32 rgba);
void setChannelMaterial(u32 rgba);

// ---------------------------------------------------------------- texture coordinates
void setTexGenCount(u32 count);
// Coordinate `coord` from a vertex set or the position through a texture matrix.
void setTexCoordGen(u32 coord, TexGenType type, TexGenSource source, u32 matrix);

// ---------------------------------------------------------------- texture environment
void setTevStageCount(u32 count);
// What a stage samples (coordinate, map or the NONE values) and its rasterised channel.
void setTevOrder(u32 stage, u32 coord, u32 map, RasterChannel channel);
// result = d (+ or -) ((1 - c) x a + c x b), then bias, scale, clamp, into `out`.
void setTevColorIn(u32 stage, TevColorArg a, TevColorArg b, TevColorArg c, TevColorArg d);
void setTevAlphaIn(u32 stage, TevAlphaArg a, TevAlphaArg b, TevAlphaArg c, TevAlphaArg d);
// Without clamp results keep the signed 10-bit range (-1024..1023).
void setTevColorOp(u32 stage, TevOp op, TevBias bias, TevScale scale, bool clamp, TevReg out);
void setTevAlphaOp(u32 stage, TevOp op, TevBias bias, TevScale scale, bool clamp, TevReg out);
// Inputs of a preset, added without bias at scale 1, clamped, into the previous-result register.
void setTevOp(u32 stage, TevPreset preset);
// Register value from 8-bit channels, or signed values (clamped to -1024..1023).
void setTevColor(TevReg reg, u32 rgba);
void setTevColorS10(TevReg reg, s16 r, s16 g, s16 b, s16 a);
void setTevKonstColor(u32 konst, u32 rgba);
void setTevKonstColorSel(u32 stage, KonstSel sel);
void setTevKonstAlphaSel(u32 stage, KonstSel sel);
// Which swap table the rasterised colour and the texture sample pass through.
void setTevSwapMode(u32 stage, u32 rasTable, u32 texTable);
void setTevSwapTable(u32 table, SwapChannel r, SwapChannel g, SwapChannel b, SwapChannel a);

// ---- the indirect stage: its texel (alpha, blue, green as 8-bit offsets,
// biased by -128) through an indirect matrix moves the stage's coordinates by
// that many texels of the stage's map.
void setIndStageCount(u32 count);
void setIndTexOrder(u32 coord, u32 map);
// matrix x 2^scaleExp.
void setIndTexMatrix(const f32 matrix[2][3], s32 scaleExp);
void setTevIndirect(u32 stage, bool enabled);

// ---------------------------------------------------------------- pixels
void setZMode(bool compare, Compare func, bool update);
// Depth compared before texturing (early) or after the alpha compare.
void setZCompareBeforeTexture(bool before);
void setAlphaCompare(Compare comp0, u8 ref0, AlphaOp op, Compare comp1, u8 ref1);
void setBlendMode(BlendMode mode, BlendFactor src, BlendFactor dst, LogicOp op);
void setColorUpdate(bool enabled);
void setAlphaUpdate(bool enabled);

// ---------------------------------------------------------------- textures
// Bytes one image takes (with its mip levels down to maxLod when mipmapped).
u32 getTexBufferSize(u32 width, u32 height, TexFormat format, bool mipmap, u32 maxLod);
// Describes texels in caller memory (`size` bytes). A null buffer, a size
// smaller than the top level, a zero or over-large side or an unknown format
// leaves the object invalid (misuse). Filters linear, LOD 0..levels, bias 0.
void initTexObject(TexObject& obj, const void* data, u32 size, u32 width, u32 height, TexFormat format, WrapMode wrapS,
                   WrapMode wrapT, bool mipmap);
void initTexObjectLod(TexObject& obj, TexFilter minFilter, TexFilter magFilter, f32 minLod, f32 maxLod, f32 lodBias);
// As above, with the bias clamp, edge LOD and anisotropy settings.
void initTexObjectLod(TexObject& obj, TexFilter minFilter, TexFilter magFilter, f32 minLod, f32 maxLod, f32 lodBias,
                      bool biasClamp, bool edgeLod, Anisotropy maxAniso);
// Changes only the wrap modes, or only the two filters, of a described object.
void initTexObjectWrapMode(TexObject& obj, WrapMode wrapS, WrapMode wrapT);
void initTexObjectFilter(TexObject& obj, TexFilter minFilter, TexFilter magFilter);
// Binds a copy of the object to map 0..7. An invalid object is misuse; draws
// whose stages sample that map (or one never loaded) draw nothing.
void loadTexObject(const TexObject& obj, u32 map);

} // namespace gx

// ================================================================ command stream
// Drawing is rasterised on the calling thread, in the order of the calls. With
// a command FIFO attached, the work the console's graphics processor does
// behind the CPU (frame-buffer copies, draw-sync tokens, draw-done markers) is
// written into the FIFO and run in order by a GPU worker thread; any call that
// touches the EFB first waits until the worker has run everything written
// before it, so the pictures are those of a strictly ordered stream.
namespace gx
{

inline constexpr u32 FIFO_MIN_SIZE = 4096;

// Attaches a command FIFO over caller memory (32-byte aligned, a multiple of
// 32 bytes, at least FIFO_MIN_SIZE) and starts the GPU worker. A FIFO already
// attached is detached first. False (misuse) for unusable memory.
bool initFifo(void* memory, u32 size);
// Stops the worker (commands not yet run are dropped) and detaches the FIFO.
void shutdownFifo();
bool hasFifo();
// Where the CPU writes the next command, and where the worker reads next.
void getFifoPtrs(void** readPtr, void** writePtr);
// Makes everything written so far visible to the worker (already true on the
// host: each command is published as it is written) and wakes it.
void flush();

// Break point: the worker stops when it reaches `writePtr` (a write pointer
// read with getFifoPtrs), calls the break-point callback once, and stays
// stopped until the break point is moved or disabled. The callback runs on
// the worker thread with interrupts disabled (os::disableInterrupts).
using BreakPointCallback = void (*)();
BreakPointCallback setBreakPointCallback(BreakPointCallback callback);
void enableBreakPoint(const void* writePtr);
void disableBreakPoint();
// True while the worker is held at the armed break point.
bool isHeldAtBreakPoint();
// Called on the worker while it is held at a break point, at most a few times
// per hold, so that a headless video interface can deliver the retraces that
// release it. Null: nothing is called.
using HeldHandler = void (*)();
void setHeldHandler(HeldHandler handler);

// A token the worker writes once it has run every command before it.
void setDrawSync(u16 token);
u16 readDrawSync();
// A marker; waitDrawDone blocks until the worker has passed every marker set.
void setDrawDone();
void waitDrawDone();
// setDrawDone then waitDrawDone.
void drawDone();
// Fault switch: the worker stops running commands (a hung processor); false
// lets it go on.
void setGpuHung(bool hung);

// Synchronisation points of the console's pipeline; nothing to do on the host.
void pixModeSync();
void invalidateVertexCache();
void invalidateTexAll();

// ---------------------------------------------------------------- display lists
// Records the draws that follow (begin, vertex values and indices, end) into
// caller memory instead of drawing them. A draw costs 3 bytes of header plus
// its vertex values as sent (an 8-bit index 1 byte, a 16-bit index 2). Other
// calls made while recording take effect at once and are not recorded.
void beginDisplayList(void* buffer, u32 size);
// Bytes recorded; 0 when the list did not fit (nothing was written past the
// buffer) or no list was being recorded.
u32 endDisplayList();
// Replays a list: its draws read the vertex descriptions and arrays current
// at the call. A malformed or short list is misuse; what it drew stays.
void callDisplayList(const void* list, u32 size);

// ---------------------------------------------------------------- write-gather pipe
// Writes through the pipe go to caller memory (at most `size` bytes) until
// restored; writes beyond it are dropped and counted as misuse.
void redirectWriteGatherPipe(void* memory, u32 size);
void pipeWriteU8(u8 value);
void pipeWriteU16(u16 value);
void pipeWriteU32(u32 value);
void pipeWriteF32(f32 value);
// Back to the FIFO; the bytes written while redirected.
u32 restoreWriteGatherPipe();

// ================================================================ copies
// EFB to the external frame buffer (XFB): YUV 4:2:2 (Y0 U Y1 V per pixel
// pair), limited-range BT.601, `stride` pixels a line. The source rectangle
// is scaled vertically by the y scale, filtered by a 7-tap vertical filter
// over the previous, current and next lines, and optionally the source
// rectangle is cleared to the copy-clear colour and depth afterwards.
void setDispCopySrc(u32 x, u32 y, u32 width, u32 height);
void setDispCopyDst(u32 stride, u32 lines);
// Scale factor that turns `efbHeight` lines into `xfbHeight` lines.
f32 getYScaleFactor(u32 efbHeight, u32 xfbHeight);
// Sets the vertical scale; the lines a copy of the current source height makes.
u32 setDispCopyYScale(f32 scale);
// Anti-aliasing sample pattern (stored: the EFB holds one sample a pixel) and
// the vertical filter (taps summing to 64; disabled it passes the line through).
void setCopyFilter(bool antiAlias, const u8 samplePattern[12][2], bool verticalFilter, const u8 taps[7]);
enum Gamma : u32 { Gamma_1_0, Gamma_1_7, Gamma_2_2 };
void setDispCopyGamma(Gamma gamma);
void setCopyClear(u32 rgba, u32 depth);
// Field rendering and the half-aspect flag: recorded for the video set-up;
// the host copy is the same either way (the EFB holds whole frames).
void setFieldMode(bool fieldRendering, bool halfAspect);
// Bytes one XFB copy needs: stride x lines x 2.
u32 getDispCopySize();
// Copies into `dest` (`size` bytes; a copy that would not fit is misuse and
// writes nothing). Runs in FIFO order when a FIFO is attached.
void copyDisp(void* dest, u32 size, bool clear);

// EFB to a texture in a tiled format: RGBA8, RGB565, G8 (green, I8 tiles) or
// RG8 (IA8 tiles: red in the high byte, green in the low one). With
// `halve`, 2x2 boxes are averaged (the next mip level).
enum CopyFormat : u32 { CopyFmt_RGBA8, CopyFmt_RGB565, CopyFmt_G8, CopyFmt_RG8 };
void setTexCopySrc(u32 x, u32 y, u32 width, u32 height);
void setTexCopyDst(u32 width, u32 height, CopyFormat format, bool halve);
// Bytes the texture copy set up now needs.
u32 getTexCopySize();
// With helpers, the copy may be made with the draws and copies around it, as
// late as the next sync (pixModeSync, invalidateTexAll, drawDone, a read of
// the EFB): the processor reads its texels after a sync.
void copyTex(void* dest, u32 size, bool clear);

// YUV 4:2:2 pixels back to RGBA bytes (the same BT.601 limited range), for
// output back ends and tests: `width` x `lines` from rows of `stride` pixels.
void decodeXfb(const u8* xfb, u32 stride, u32 width, u32 lines, u8* rgba);
// Writes RGBA rows to a PNG file; false when it cannot.
bool writeRgbaPng(const char* path, const u8* rgba, u32 width, u32 height);

} // namespace gx
