#pragma once

// Private parts of the graphics stand-in shared by its sources: the context
// (recorded state, EFB, the primitive being received), the per-draw pixel
// program, texel fetches and the texture-environment arithmetic.

#include "platform/gx/GxState.h"
#include "platform/gx/GxTiles.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(QK_GX_UNCHECKED)
#include <sanitizer/asan_interface.h>
#endif

namespace gx
{

// Memory of the caller's that the pixel work reads or writes: texels, copy
// destinations, display buffers. A sanitized program may build the pixel
// sources without the address checks of each access (QK_GX_UNCHECKED: they
// made its frames take twice as long); each such range is then checked
// whole where the work takes it, so that a bad pointer or freed texels
// handed to the stand-in are still reported. Internal linkage: the checked
// and unchecked sources define it apart.
namespace
{
#if defined(QK_GX_UNCHECKED)
[[maybe_unused]] constexpr bool kChecksCallerRanges = true;
#else
[[maybe_unused]] constexpr bool kChecksCallerRanges = false;
#endif
[[maybe_unused]] inline void checkCallerRange([[maybe_unused]] const void* from, [[maybe_unused]] size_t bytes,
                                              [[maybe_unused]] bool write)
{
#if defined(QK_GX_UNCHECKED)
    if (from == nullptr || bytes == 0)
        return;
    if (void* bad = __asan_region_is_poisoned(const_cast<void*>(from), bytes))
        __asan_report_error(__builtin_return_address(0), __builtin_frame_address(0), __builtin_frame_address(0), bad,
                            write ? 1 : 0, 1);
#endif
}
} // namespace

enum Misuse : u32
{
    Misuse_VertexOutsidePrimitive,
    Misuse_WrongAttribute,
    Misuse_IndexOutOfArray,
    Misuse_NoArray,
    Misuse_ShortPrimitive,
    Misuse_BadArgument,
    Misuse_BadTexture,
    Misuse_WrongThread,
    Misuse_Stream,
    Misuse_Count,
};
// Logs the first report of each kind, counts every one.
void reportMisuse(Misuse kind, const char* what);

// A vertex as received, before transform.
struct RawVertex
{
    u32 matrixId;
    f32 pos[3];
    u32 color;
    f32 tex[MAX_TEX_COORDS][2];
};

// Attributes carried to the rasteriser: colour (4, in 0..255), then s, t, q of
// each generated coordinate.
inline constexpr u32 ATTR_COLOR = 0;
inline constexpr u32 ATTR_TEX = 4;
inline constexpr u32 MAX_ATTRS = ATTR_TEX + 3 * MAX_TEX_COORDS;

struct ClipVertex
{
    f64 clip[4];  // double: clipping far-off geometry must still land on the right pixel
    f32 attr[MAX_ATTRS];
};

struct ScreenVertex
{
    f32 x, y, z, invW;
    f32 attr[MAX_ATTRS];  // divided by w for perspective-correct interpolation
};

// ---- the texture environment, resolved for one draw.
// Per-pixel register file: every input a stage can read lives in one slot.
enum TevSlot : u32
{
    Slot_Prev, Slot_Reg0, Slot_Reg1, Slot_Reg2,
    Slot_Tex, Slot_Ras, Slot_Konst, Slot_Const,
    Slot_Count,
};
// Slot_Const holds (255, 128, 0, 0): ONE, HALF and ZERO read its lanes.

struct TevInput
{
    u8 slot;
    u8 lane[3];  // lanes read for r, g, b (alpha inputs use lane[0])
};

struct CompiledStage
{
    TevInput colorIn[4];
    TevInput alphaIn[4];
    // The same inputs as places in the flat register file (slot * 4 + lane).
    u8 colorAt[4][3];
    u8 alphaAt[4];
    s16 konstColor[3];
    s16 konstAlpha;
    bool colorSub, alphaSub;
    s16 colorBias, alphaBias;
    u8 colorScale, alphaScale;
    bool colorClamp, alphaClamp;
    u8 colorOut, alphaOut;
    s8 coord;  // -1 none
    s8 map;    // -1 none
    bool rasUsed;
    bool rasZero;
    u8 rasSwap[4];
    u8 texSwap[4];
    bool indirect;
    bool konstRead;     // an input reads the konst slot
    bool colorInPlace;  // colour lanes may be written straight into their register
    // Nothing is blended in (a reads zero, and b or c does) at scale 1: the
    // result is d + bias, held to the clamp's range.
    bool colorPass, alphaPass;
    // Nothing is added to the lerp (d reads zero, no bias) at scale 1, adding.
    bool colorLerp, alphaLerp;
    // A pass of a register's own lanes into themselves, with no bias, whose
    // values are already within the clamp's range: the lanes stay as they are.
    bool colorKeeps, alphaKeeps;
};

// The row of a texture's samples that lane `lane` (r, g, b, a) reads:
// intensity formats sample their intensity into one row for every colour
// lane (and I8 for alpha too). The sampler and the fused stage chain both
// lay rows out by it.
inline u32 texLaneRow(TexFormat format, u32 lane)
{
    if (format == TexFmt_I8)
        return 0;
    return format == TexFmt_IA8 && lane < 3 ? 0 : lane;
}

struct Sampler
{
    const u8* data;
    u32 size;
    u32 width, height;
    TexFormat format;
    WrapMode wrapS, wrapT;
    TexFilter minFilter, magFilter;
    f32 minLod, maxLod, lodBias;
    u32 levels;         // mip levels that fit in the buffer (at least 1)
    u32 levelOffset[12];
    u32 levelWidth[12], levelHeight[12];
    u32 levelBlocksX[12];  // blocks in one row of the level
    bool needsLod;
    bool valid;
};

// Pixels shaded together in one run (see GxRaster.cpp): enough for a sprite
// of up to 32 x 32 pixels, whose run's fixed set-up (the stages' inputs,
// each kernel's constants) is then paid once rather than for a short
// second run.
inline constexpr u32 RUN_PIXELS = 1024;

// Programs of three to this many stages run their stages on 16-bit lanes
// of the whole run (see TevFused).
inline constexpr u32 FUSED_STAGES = 4;
// The rows a fused program may load: the rasterised colour's four lanes,
// then four rows of each stage's texture. Every one holds values in 0..255.
inline constexpr u32 FUSED_ROWS = 4 + 4 * FUSED_STAGES;
// Values a fused program holds for every pixel, each in a slot of its own:
// the loaded rows (slot = row), then the results of its operations, then
// its constants.
inline constexpr u32 FUSED_RESULTS = 40;
inline constexpr u32 FUSED_CONSTANTS = 64;
inline constexpr u32 FUSED_FIRST_RESULT = FUSED_ROWS;
inline constexpr u32 FUSED_FIRST_CONSTANT = FUSED_FIRST_RESULT + FUSED_RESULTS;
inline constexpr u32 FUSED_SLOTS = FUSED_FIRST_CONSTANT + FUSED_CONSTANTS;
inline constexpr u32 FUSED_OPS = 24;
// Constants a program of a shape compiled in may read (see GxTev.cpp).
inline constexpr u32 FUSED_SHAPE_CONSTANTS = 8;
// Operations a program of such a shape may have.
inline constexpr u32 FUSED_SHAPE_OPS = 6;

// One operation of a fused program over the slots: either one lane of one
// stage as tevCombine computes it (its lerp rounded, then added to or taken
// from d + bias at the lane's scale, then held to lowest..highest where its
// inputs' ranges do not already keep it there), or the rounded lerp alone,
// where lanes share it (the same a, b, c and scale). A lane's d may carry
// the rounded lerps b c of unclamped lanes before it, added or taken away
// (terms), in place of their results.
inline constexpr u32 FUSED_TERMS = 2;
struct TevFusedOp
{
    // a, b, c (read through their low bytes: slots whose values are bytes)
    // and d; a lane whose rounded lerp is worked out already reads it as b.
    u16 at[4];
    u16 out;   // slot written; where a later read takes its low bytes, out + 1 gets them
    u16 kind;  // which operation (see GxTev.cpp)
    s16 bias;
    s16 lowest, highest;
    u16 term[FUSED_TERMS][2];   // b and c of each term
    s16 termSign[FUSED_TERMS];  // 1 added, -1 taken away
};

// The whole stage chain of a run evaluated on 16-bit lanes, one operation
// over every pixel of the run before the next, inputs that are the same on
// every pixel read as constants. Worked out when the draw is compiled:
// lanes whose inputs are all constant are worked out then, lanes that pass
// a value on unchanged only name it, lanes that round the same lerp share
// it, and each value's range is followed so that clamps that cannot move a
// value are left out: only what is left runs. `usable` is false where the
// chain does not pay or fit (fewer than three stages, more stages or
// constants than here, a halving scale), and its stages then run one at a
// time.
struct TevFused
{
    bool usable;
    u32 stepCount;  // lanes of stages that run
    u32 opCount;
    TevFusedOp ops[FUSED_OPS];
    u32 constCount;
    s16 constants[FUSED_CONSTANTS];  // zero past constCount
    u32 rowCount;
    u8 rowList[FUSED_ROWS];  // the rows read
    u32 rowMask;             // bit per row read
    // 1 + which of the shapes compiled in the program has (0: none), and
    // the constants it reads, in the shape's order; their values, and each
    // operation's bias taken with a constant d to the operation's scale
    // (2^shift (bias + d)), as the shape's kernels read them.
    u8 shape;
    u8 shapeConstants[FUSED_SHAPE_CONSTANTS];
    s16 shapeValues[FUSED_SHAPE_CONSTANTS];
    s16 shapeBiases[FUSED_SHAPE_OPS];
    // The slots shaded (r, g, b, a), whether each must still be held to
    // 0..255, and whether the operation that works it out stores it itself.
    u16 result[4];
    bool resultClamp[4];
    bool resultStored[4];
};

struct PixelProgram
{
    u32 attrCount;
    u32 stageCount;
    CompiledStage stages[MAX_TEV_STAGES];
    s16 regInit[4][4];
    Sampler samplers[MAX_TEX_MAPS];
    u32 coordsUsed;  // bit per texture coordinate read by a stage
    bool indirect;
    bool missingTexture;  // a stage samples a map without a usable texture: nothing is drawn
    // The bytes from the lowest texel a valid sampler reads to the end of the
    // highest: null where none is valid.
    const u8* sampledSpan[2];
    s8 indCoord;
    s8 indMap;
    f32 indMatrix[2][3];

    // Per-pixel register file as each pixel starts: the registers, the
    // constants, zero elsewhere.
    s32 regFile[Slot_Count * 4];
    bool rasUsed;  // a stage reads the rasterised colour
    bool shadedInRange;  // the last stage leaves its colour and alpha within 0..255
    u32 regsReadFirst;  // bit per register lane (slot * 4 + lane) read before a stage writes it
    TevFused fused;

    bool zCompare, zUpdate, zEarly;
    Compare zFunc;
    Compare alphaComp[2];
    u8 alphaRef[2];
    AlphaOp alphaOp;
    BlendMode blendMode;
    BlendFactor blendSrc, blendDst;
    LogicOp logicOp;
    bool colorUpdate, alphaUpdate;
    bool rgb565;
    u32 depthMask;
    s32 scissor[4];  // x0, y0, x1, y1 (exclusive), within the EFB

    // What every draw of the program works out alike, set when it is
    // compiled: a number no other compiled program was given (never 0; a
    // kept copy shares its original's), the planes read whatever the
    // triangle (the rasterised colour's where a stage reads it, the q of each
    // coordinate a LOD is worked out from), the coordinates whose s and t
    // (and q, where it is not 1) are read, whether a stage samples a texture,
    // whether the alpha compare always passes, and the write done in place
    // (rasterRows' kinds) where run writes are allowed.
    u64 generation;
    u32 fixedPlanesRead;
    u32 coordsRead;
    bool samples;
    bool lodsRead;  // a stage samples a map whose level is worked out from the steps
    bool alphaAlwaysPasses;
    u8 inPlaceWrite;
};

// A list the recording appends a draw's vertices or items to: growing it by
// a draw's worth is a compare and an add, with no call, until its room runs
// out (the room is kept from frame to frame, and lists swapped between the
// recording and the pool keep theirs). What `grow` adds is left unset: the
// recording writes it whole right after. Only for trivially copyable things.
template <typename T>
class RecordList
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>, "moved as bytes, never destroyed");

public:
    RecordList() = default;
    RecordList(RecordList&& o) noexcept : m_data(o.m_data), m_size(o.m_size), m_capacity(o.m_capacity)
    {
        o.m_data = nullptr;
        o.m_size = o.m_capacity = 0;
    }
    RecordList& operator=(RecordList&& o) noexcept
    {
        if (this != &o)
        {
            std::allocator<T>().deallocate(m_data, m_capacity);
            m_data = o.m_data;
            m_size = o.m_size;
            m_capacity = o.m_capacity;
            o.m_data = nullptr;
            o.m_size = o.m_capacity = 0;
        }
        return *this;
    }
    ~RecordList() { std::allocator<T>().deallocate(m_data, m_capacity); }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T& back() { return m_data[m_size - 1]; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }
    void clear() { m_size = 0; }
    // `count` more at the end, unset: the first of them.
    T* grow(size_t count)
    {
        if (count > m_capacity - m_size)
            makeRoom(count);
        T* const at = m_data + m_size;
        m_size += count;
        return at;
    }
    void push_back(const T& v) { *grow(1) = v; }

private:
    __attribute__((noinline)) void makeRoom(size_t count)
    {
        const size_t capacity = std::max({m_capacity * 2, m_size + count, size_t(64)});
        T* const to = std::allocator<T>().allocate(capacity);
        if (m_size > 0)
            std::memcpy(static_cast<void*>(to), m_data, m_size * sizeof(T));
        std::allocator<T>().deallocate(m_data, m_capacity);
        m_data = to;
        m_capacity = capacity;
    }

    T* m_data = nullptr;
    size_t m_size = 0, m_capacity = 0;
};

// A primitive of a recorded draw on screen: a triangle of three kept
// vertices, or a pair drawn as (v, v + 1, v + 2) then (v, v + 2, v + 3).
struct ScreenItem
{
    u32 v[3];
    bool pair;
    bool cullable;
    // The rows its vertices span within the scissor, [rowStart, rowEnd): a
    // band none of whose rows lie there has nothing of it to draw.
    s32 rowStart = 0, rowEnd = 0;
    // The columns its vertices span within the scissor: what one of its rows
    // may cost, for cutting the rows into bands of like work.
    s32 rowWidth = 0;
};

// A draw recorded to be drawn later with the draws around it: its items and
// the program and cull mode it was made with, how many of the texture
// copies recorded with it come before it, and the rows its items reach,
// [rowStart, rowEnd): a band that holds none of them passes it by without
// looking at its items.
struct RecordedDraw
{
    const PixelProgram* program;
    CullMode cull;
    u32 firstItem, itemCount;
    u32 copiesBefore;
    s32 rowStart, rowEnd;
};

// ---- copies (GxCopy.cpp)
struct DispCopySetup
{
    u32 src[4];  // x, y, width, height
    u32 stride, lines;
    u32 yScale;  // source lines per output line x 256
    bool antiAlias;
    bool verticalFilter;
    u8 taps[7];
    Gamma gamma;
    u32 clearColor, clearDepth;
};
struct TexCopySetup
{
    u32 src[4];
    u32 width, height;
    CopyFormat format;
    bool halve;
    u32 clearColor, clearDepth;
    // Set per copy when it is made or recorded: its clear finds every depth
    // row of its rectangle holding the clear's depth and leaves them as they
    // are, clearing only the colour.
    bool depthHeld = false;
};
// A texture copy recorded to be made with the draws around it.
struct RecordedCopy
{
    TexCopySetup setup;
    u8* dest;
    u32 bytes;
    bool clear;
};

// Storage on whole cache lines: a frame-buffer row (EFB_WIDTH x 4 bytes)
// then starts on one too, so the copies' and clears' vector loads and
// stores never split a line.
template <typename T>
struct CacheLineAllocator
{
    using value_type = T;
    static constexpr std::align_val_t kAlign{64};
    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator(const CacheLineAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
    void deallocate(T* p, size_t n) noexcept { ::operator delete(p, n * sizeof(T), kAlign); }
    template <typename U>
    bool operator==(const CacheLineAllocator<U>&) const noexcept
    {
        return true;
    }
};
using EfbColorBuffer = std::vector<u8, CacheLineAllocator<u8>>;
using EfbDepthBuffer = std::vector<u32, CacheLineAllocator<u32>>;

struct Context
{
    State state;
    EfbColorBuffer efbColor;  // R, G, B, A per pixel
    EfbDepthBuffer efbDepth;
    // The render targets not drawn into now keep their pictures here; the
    // current one's are efbColor and efbDepth.
    Target target = Target_Main;
    EfbColorBuffer parkedColor[Target_Count];
    EfbDepthBuffer parkedDepth[Target_Count];
    std::atomic<std::thread::id> currentThread;
    std::atomic<u32> misuseCount{0};
    std::atomic<bool> misuseLogged[Misuse_Count] = {};

    // The primitive being received.
    bool inPrimitive = false;
    bool primitiveBroken = false;
    Primitive primitive = Primitive_Triangles;
    u32 expected = 0;
    u32 received = 0;
    std::vector<RawVertex> vertices;
    RawVertex current{};
    u32 attrCursor = 0;  // index into activeAttrs
    u32 activeAttrs[Attribute_Count];
    u32 activeCount = 0;
    // activeAttrs no longer follows the descriptors (they were set since).
    bool activeStale = true;
    // The direct value each place of the stream takes in the primitive being
    // received: its attribute (any coordinate set's as Attribute_TexCoord0),
    // or Attribute_Count where it takes an index or lies past the stream.
    // Found at begin and emptied once a descriptor is set: a value it takes
    // passes every check of the stream.
    u8 directAt[Attribute_Count + 1] = {};

    // Scratch of the draw, kept to avoid allocating per draw.
    std::vector<ClipVertex> transformed;
    PixelProgram program{};
    // The state `program` was compiled from, byte for byte: a draw whose
    // state has the same bytes where the program reads it reuses it.
    bool programValid = false;
    State programState{};
    // Changes made to state (changedState counts each), and their count when
    // the program was last found to match it: a draw after no change needs
    // no compare.
    u64 stateChanges = 0;
    u64 programChanges = ~u64(0);

    // Draws recorded and not drawn yet, in their order, with the screen
    // vertices and items they draw. A recorded draw reads `program` while
    // no later draw has changed it, else a kept copy.
    std::vector<RecordedDraw> recorded;
    RecordList<ScreenItem> screenItems;
    RecordList<ScreenVertex> screenVertices;
    std::vector<std::unique_ptr<PixelProgram>> keptPrograms;
    u32 keptCount = 0;
    f64 recordedArea = 0.0;  // the sum of the recorded draws' bounds
    // Recorded draws handed to the pool, drawn there while the next ones are
    // recorded (their lists swapped out of the ones above), and the pool's
    // ticket for them: 0 when none are being drawn.
    std::vector<RecordedDraw> drawingDraws;
    RecordList<ScreenItem> drawingItems;
    RecordList<ScreenVertex> drawingVertices;
    std::vector<std::unique_ptr<PixelProgram>> drawingPrograms;
    u64 drawing = 0;
    // The draws handed on before those, still drawn while the pool starts on
    // the ones above over the rows it is done with (never with copies), and
    // their ticket: the recording takes their lists once they are drawn.
    std::vector<RecordedDraw> drawnBeforeDraws;
    RecordList<ScreenItem> drawnBeforeItems;
    RecordList<ScreenVertex> drawnBeforeVertices;
    std::vector<std::unique_ptr<PixelProgram>> drawnBeforePrograms;
    u64 drawnBefore = 0;
    // Texture copies recorded with the draws (see texCopyRecord), in their
    // order, and those handed to the pool with drawingDraws. The bytes from
    // the lowest texel the recorded copies write to the end of the highest,
    // the same for those handed on, and for the texels the recorded draws
    // sample.
    std::vector<RecordedCopy> recordedCopies;
    std::vector<RecordedCopy> drawingCopies;
    const u8* copiedSpan[2] = {nullptr, nullptr};
    const u8* drawingCopiedSpan[2] = {nullptr, nullptr};
    const u8* sampledSpan[2] = {nullptr, nullptr};
    // The depth rows known to hold one value all along, in the order the
    // caller makes its calls (a copy decides whether its depth clear is
    // needed when it is made or recorded): row y holds depthHeld[y] - 1,
    // or nothing known where that is 0. depthHeldAny while any row is known;
    // the texture copies that found their rows holding their clear's depth.
    // Only the caller touches them: lines of their own, apart from what the
    // drawing threads read.
    alignas(64) u32 depthHeld[EFB_HEIGHT] = {};
    bool depthHeldAny = false;
    u64 depthHeldClears = 0;
};

// The one context, made before any other static object of the program (and
// gone after them), so that every vertex value reaches it inline with no
// first-use check.
extern Context g_context;
inline Context& context() { return g_context; }

// The context's state, about to be changed: every change to it goes through
// here (or counts itself the same way), so that a draw after none knows its
// program still matches.
inline State& changedState()
{
    Context& ctx = context();
    ++ctx.stateChanges;
    return ctx.state;
}

// ---- drawing (GxRaster.cpp)
// Transforms, assembles and clips the received primitive and records it; the
// recorded draws are drawn together, in their order, by drawRecorded.
void drawPrimitive(Context& ctx);
// Draws every recorded draw (on the pool when they are worth it). Called
// wherever the EFB is read or written other than by a draw, and wherever
// memory a recorded draw reads may change (texels, the render target).
void drawRecorded(Context& ctx);
// Forgets the recorded draws without drawing them (the EFB they would draw
// into is being replaced).
void dropRecorded(Context& ctx);
// Writes one colour through a blend set-up (shared by draws and pokes).
void blendPixel(u8* dst, const s32 src[4], BlendMode mode, BlendFactor sf, BlendFactor df, LogicOp op, bool colorUpdate,
                bool alphaUpdate, bool rgb565);

// ---- texture environment arithmetic: the one place where its rounding is
// fixed (inline: it runs several times per pixel). a, b, c are 0..255, d is
// signed; the result is clamped to 0..255 or to the signed 10-bit range.
inline s32 tevCombine(s32 a, s32 b, s32 c, s32 d, bool subtract, s32 bias, u32 scale, bool clamp)
{
    // Exact in units of 1/255 (c = 255 selects b whole), one rounding to the
    // nearest step at the end, halves rounded up. Chains of stages such as the
    // video-frame conversion stay within a step of the closed form this way.
    // Every term fits 32 bits (|v| < 2^19); the divisions are by constants so
    // they compile to multiplies, and a fixed offset keeps the dividend
    // positive so that they floor.
    const s32 lerp = a * (255 - c) + b * c;
    const s32 v = d * 255 + (subtract ? -lerp : lerp) + bias * 255;
    constexpr s32 kOffset = 8192;
    s32 q;
    switch (scale)
    {
    case Scale_2: q = s32(u32(4 * v + 255 + kOffset * 510) / 510u) - kOffset; break;
    case Scale_4: q = s32(u32(8 * v + 255 + kOffset * 510) / 510u) - kOffset; break;
    case Scale_Half: q = s32(u32(2 * v + 510 + kOffset * 1020) / 1020u) - kOffset; break;
    default: q = s32(u32(2 * v + 255 + kOffset * 510) / 510u) - kOffset; break;
    }
    if (clamp)
        return q < 0 ? 0 : (q > 255 ? 255 : q);
    return q < -1024 ? -1024 : (q > 1023 ? 1023 : q);
}

// tevCombine over a run of n pixels for one operation (a, b and c read
// through their low bytes), four pixels at a time where the host has SSE2.
// With aZero the run may take a as zero on every pixel (it must read zero).
using TevCombineRun = void (*)(const s32* a, const s32* b, const s32* c, const s32* d, s32 bias, u32 n, s32* out);
TevCombineRun tevCombineRunFor(u32 scale, bool subtract, bool clamp, bool aZero = false);
// tevCombine over a run for a lane that adds nothing to its lerp (d reads
// zero, no bias) at scale 1: the rounded lerp, always within 0..255, so
// either clamp gives it. Eight pixels at a time on 16-bit lanes. With aZero
// the run may take a as zero on every pixel (it must read zero). sameB and
// sameC, where not -1, are the low bytes b and c read on every pixel (their
// rows must hold them): sameB is used only with sameC.
void tevLerpRun(const s32* a, const s32* b, const s32* c, u32 n, s32* out, bool aZero = false, s32 sameB = -1, s32 sameC = -1);

void compileTev(const State& state, PixelProgram& program);
// Works out program.fused from the compiled stages (their zero inputs and
// samplers known): called once the rest of the program is compiled.
void compileTevFused(PixelProgram& program);
// True where a run of the program may go through tevFusedRun: the chain
// fits and the host has AVX2.
bool tevFusedApplies(const TevFused& fused);
// Runs the fused stage chain over a run of n pixels: rows are the rows of
// the run the chain loads (see FUSED_ROWS; each readable up to a whole
// number of blocks of 16 past its start, up to RUN_PIXELS), sameRows has a
// bit per row that holds one value on every pixel, out gets the shaded
// colour held to 0..255.
void tevFusedRun(const TevFused& fused, const s32* const rows[FUSED_ROWS], u32 sameRows, u32 n, s32 (*out)[RUN_PIXELS]);
// A row the fused chain reads, stepped down from two rows of a texture's
// horizontal blends (each at most 255 x 256) as a bilinear sample weighs
// them: (top (256 - weight) + bottom weight + 32768) >> 16 per pixel,
// weight in 0..255.
struct TevSteppedRow
{
    const u16* top;
    const u16* bottom;
    s32 weight;
};
// True where a run of the program may go through tevFusedSteppedRun: the
// chain fits one of the shapes compiled in.
bool tevFusedSteppedApplies(const TevFused& fused);
// tevFusedRun over n pixels whose rows (those the chain loads) are stepped,
// each readable up to a whole number of blocks of 32 past its start, the
// shaded colour written as RGBA8 pixels to `to` (n of them, nothing past).
void tevFusedSteppedRun(const TevFused& fused, const TevSteppedRow rows[FUSED_ROWS], u32 n, u8* to);
// With false, programs always run stage by stage: tests hold the fused
// chain to the same bytes.
void allowTevFused(bool allowed);

// ---- coverage (GxRaster.cpp)
// A triangle's row is walked from its first pixel with the three edge
// values e stepped by a per pixel; a pixel is covered where every value is
// above zero, or zero with its tie flag set.
// The pixels 0 <= i < n of such a walk that all three edges pass, as [lo, hi),
// when every value the walk would step through is exact: e and a whole
// multiples of 2^-20 and |e| + n |a| below 2^31, so that each sum the walk
// makes is exactly e + i a (whole multiples of 2^-20 below 2^32 need at most
// 52 bits). Each edge passes a run of pixels that starts or ends where it
// crosses zero; the quotient only guesses that place, the exact values
// decide it. False (nothing decided) when the values are not exact.
// `crossing`, where given, guesses each edge's crossing (pixels from the
// first) in place of working it out; any finite guess gives the same answer.
bool rasterExactCover(const f64 e[3], const f64 a[3], const bool tie[3], s32 n, s32& lo, s32& hi, const f64* crossing = nullptr);
// The same pixels for a row whose values need not be on one grain: the walk
// steps each edge by serial additions of its a, so its value only rises (a
// above zero), only falls (below) or stays, and the edge passes one unbroken
// run of pixels. Where the run starts or ends is decided by the sums up to the
// first pixel past the crossing, which lie between e and a: with e and a whole
// multiples of a power of two g and each below 2^52 g in size, every one of
// them is exact, and the crossing follows from whole numbers. False (nothing
// decided) when a value is not finite or too fine for that.
bool rasterSteppedCover(const f64 e[3], const f64 a[3], const bool tie[3], s32 n, s32& lo, s32& hi);
// A run's texture coordinates s / q and t / q of n pixels: each pixel's
// quotient 1 / q (zero where q is zero) times its s and its t, rounded as
// one pixel's are whatever the vector form.
void rasterProjectRow(const f32* s, const f32* t, const f32* q, u32 n, f32* cs, f32* ct);
// Each of a run's n values v times its pixel's w.
void rasterScaleRow(f32* v, const f32* w, u32 n);
// A run's rasterised colour values rounded as s32(v + 0.5f) does it
// (out-of-range values and not-a-number to INT_MIN) and held to 0..255.
void rasterColorRow(const f32* src, u32 n, s32* dst);
// The steps' part of that work, the same on every row of a triangle: each
// non-zero step a as an odd whole number times 2^low and the exponent of its
// highest set bit. `finite` false: a step is not finite, no row is decided.
struct SteppedForms
{
    s64 odd[3];
    s32 low[3], high[3];
    bool finite;
};
void rasterSteppedForms(const f64 a[3], SteppedForms& f);
// rasterSteppedCover with the steps' forms worked out before: the same
// answer for every row.
bool rasterSteppedCover(const f64 e[3], const f64 a[3], const SteppedForms& f, const bool tie[3], s32 n, s32& lo, s32& hi);
// Whether a triangle's edges (a x + b y + c at pixel centres) are exact
// wherever its rows can reach, so that its rows' covered ranges follow from
// them alone: each coefficient a whole multiple of 2^-20 and |a| (w + 1) +
// |b| (h + 1) + |c| below 2^30 for the frame buffer's w x h. Asked with the
// host's widest vectors: tests hold each form to the scalar check.
bool rasterEdgesExactFor(const f64 ea[3], const f64 eb[3], const f64 ec[3]);
// Rows [rowFrom, rowTo) of a triangle given by its edges (a x + b y + c at
// pixel centres, with their tie flags) and bounds (x0, x1, y0, y1), columns
// [xs, xe), as the aligned path covers them where its edges are not exact:
// each row's {from, to} into `stepped` by the steps worked out once for the
// triangle, into `walked` by the walk of each row on its own. True where the
// triangle's rows take those steps (else both are the walk's): tests hold
// the one to the other.
bool rasterWalkedRows(const f64 ea[3], const f64 eb[3], const f64 ec[3], const bool tie[3], const s32 bounds[4], s32 xs, s32 xe, s32 rowFrom,
                      s32 rowTo, s32* stepped, s32* walked);
// The set-up of the triangle with screen corners xy (x, y each) within the
// scissor (x0, y0, x1, y1): false where it draws nothing, else its bounds
// (x0, x1, y0, y1 before the scissor) and edges as the rows read them, its
// corners taken in the order that makes its area positive. Tests hold its
// vector steps to the scalar ones.
bool rasterSetupEdges(const f32 xy[3][2], const s32 scissor[4], s32 bounds[4], f64 ea[3], f64 eb[3], f64 ec[3], bool tie[3]);
// A triangle's set-up as a band reads it: its bounds (x0, x1, y0, y1 before
// the scissor), edges with their tie flags, and planes (dx, dy, c) of its
// depth, 1 / w and attributes, in that order.
struct TriangleSetUp
{
    bool drawn;  // false: nothing of it in the band (the rest is not set)
    s32 bounds[4];
    f64 ea[3], eb[3], ec[3];
    bool tie[3];
    f32 planes[MAX_ATTRS + 2][3];
};
// The set-ups of quad q's halves (q0, q1, q2) and (q0, q2, q3) with
// attrCount attributes, within the scissor (x0, y0, x1, y1) and the band's
// rows [rowFrom, rowTo), under the cull mode, as a band sets them up with
// the host's widest vectors and allowPairedSetups: tests hold the paired
// set-up to the halves set up alone.
void rasterSetupQuadHalves(const ScreenVertex q[4], u32 attrCount, const s32 scissor[4], s32 rowFrom, s32 rowTo, CullMode cull, bool cullable,
                           TriangleSetUp halves[2]);
// The first rows of the `bands` bands (in `tiers` tiers, bands a multiple of
// tiers) the pool cuts a job of these items (their rows and widths set) and
// copies into, then EFB_HEIGHT: bands + 1 rows into rowCut, in order. Tests
// hold the cuts that avoid splitting items to those of the work alone
// (allowSplitAvoidingCuts).
void rasterBandCuts(const ScreenItem* items, u32 itemCount, const RecordedCopy* copies, u32 copyCount, u32 bands, u32 tiers, s32* rowCut);
// The planes (dx, dy, c) of the triangle v's depth, 1 / w and first
// attrCount attributes, in that order, its corners taken in the order that
// makes its area positive; untouched where it has no area. Tests hold its
// vector steps to the scalar ones.
void rasterSetupPlanes(const ScreenVertex v[3], u32 attrCount, f32 (*planes)[3]);
// With false, rows are covered and written only pixel by pixel: tests hold
// the whole-span paths (covered ranges taken in bulk, flat fills written
// without a run) to the same bytes.
void allowRasterSpans(bool allowed);
// With false, a polygon left by clipping is drawn as its fan's triangles
// one by one, never two of them together: tests hold the pairs to the same
// bytes.
void allowClippedPairs(bool allowed);
// With false, every shaded pixel is written through blendPixel one by one:
// tests hold the vector writes of the replace and source-alpha blend to the
// same bytes.
void allowRunWrites(bool allowed);
// With false, a stage lane that lerps by 0 or 255 or passes a row on works
// its result out rather than reading that row where it is: tests hold the
// picks to the same bytes.
void allowRowPicks(bool allowed);
// With false, the last stage works out every lerp into its rows, never
// leaving one by constants to the run's write: tests hold the lerps the
// write works out to the same bytes.
void allowWriteLerps(bool allowed);
// With false, a run is always taken into its rows of x, y and places, never
// held as one stretch of a row: tests hold the stretches to the same bytes.
void allowStretchRuns(bool allowed);
// With false, every draw works out its shading set-up (starting and konst
// rows, the lerps' constant inputs) anew, never keeping the last draw's on
// its thread where that one had the same program and colours: tests hold
// the kept set-ups to the same bytes.
void allowKeptShadeSetups(bool allowed);
// With false, no run keeps its rows of whole blocks of columns apart, and
// every plane is worked out from each pixel's own centre: tests hold the
// blocks' planes to the same bytes.
void allowBlockRuns(bool allowed);
// With false, every run works out its stages' steps anew, never replaying
// those its thread worked out for an earlier run of the same shading set-up
// and kind of run: tests hold the replayed steps to the same bytes.
void allowKeptStagePlans(bool allowed);
// With false, the halves of a quad are set up one after the other, never
// both at once: tests hold the paired set-up to the same bytes.
void allowPairedSetups(bool allowed);
// With false, every draw works out its transform and screen mapping set-up
// (the projection's and position matrix's columns, the viewport's terms,
// each generated coordinate's plan) anew, never keeping the last draw's
// while no call changed the state, takes even a lone coordinate set as it is
// through the plans' loop, and works out its bounds for the pool from every
// vertex, never gathering a draw of quads' where its vertices are mapped:
// tests hold the kept set-ups and the lone set's own path to the same bytes
// and the gathered bounds to the same values.
void allowKeptRecordSetups(bool allowed);
// With false, the pool cuts a job's rows into bands where their work alone
// puts the cuts, never moving a cut to nearby rows that split fewer items:
// tests hold the moved cuts to the same bytes and to no more split items.
void allowSplitAvoidingCuts(bool allowed);
// With false, every draw recorded for the pool is a draw of its own, never
// more items of the draw before on the same program: tests hold the joined
// draws to the same bytes.
void allowJoinedDraws(bool allowed);

// hostHasAvx2 and allowAvx2: GxTiles.h.
// True when the host runs the AVX-512 forms (byte permutes and 16-bit dot
// products on 512-bit vectors: F, BW, VBMI and VNNI), which give the same
// bytes as the AVX2 ones; never without AVX2.
extern std::atomic<bool> g_hostAvx512;
inline bool hostHasAvx512() { return g_hostAvx512.load(std::memory_order_relaxed); }
// With false, hostHasAvx512 answers false until allowAvx2(true) or
// allowAvx512(true): tests hold the AVX2 forms to the same bytes.
void allowAvx512(bool allowed);
// True when the host has the 16-bit dot products on 256-bit vectors with the
// AVX2 encoding (AVX-VNNI), which the AVX2 forms of the display copy use in
// place of a multiply-add and an addition; never without AVX2. A host
// without the AVX-512 forms may still have them.
extern std::atomic<bool> g_hostAvxVnni;
inline bool hostHasAvxVnni() { return g_hostAvxVnni.load(std::memory_order_relaxed); }
// With false, hostHasAvxVnni answers false until allowAvx2(true) or
// allowAvxVnni(true): tests hold the AVX2 forms without them to the same bytes.
void allowAvxVnni(bool allowed);

// ---- textures (GxTexture.cpp)
void prepareSampler(const TexObject& obj, Sampler& sampler);
// Filtered sample at normalised (s, t) with the given LOD into RGBA 0..255.
void sampleTexture(const Sampler& sampler, f32 s, f32 t, f32 lod, s32 out[4]);
// sampleTexture over a run of n coordinates; a null lod reads as 0.
void sampleTextureRun(const Sampler& sampler, const f32* s, const f32* t, const f32* lod, u32 n, s32 (*out)[4]);
// sampleTextureRun with a row per lane: rows[lane][i] for sample i.
void sampleTextureRows(const Sampler& sampler, const f32* s, const f32* t, const f32* lod, u32 n, s32* const rows[4]);
// sampleTextureRows of two samplers at the same coordinates (no LOD read),
// into rowsA and rowsB.
void sampleTextureRowsPair(const Sampler& a, const Sampler& b, const f32* s, const f32* t, u32 n, s32* const rowsA[4], s32* const rowsB[4]);
// Where a bilinear sample at the normalised coordinate v reads along a side
// of n texels wrapped by mode: its two texels and the second's weight in
// 1/256 steps, as every bilinear sample of a level works them out.
void texLinearPlace(f32 v, u32 n, WrapMode mode, u32& first, u32& second, s32& weight);
// One texel of a level, coordinates already wrapped into range.
void fetchTexel(const Sampler& sampler, u32 level, u32 x, u32 y, s32 out[4]);
// A stretch of sampling on this thread in which texel memory does not change
// (one triangle or quad being drawn, or a job of recorded draws; stretches
// opened inside one belong to it): while one is open, a small texture
// sampled by many more pixels than it holds may be read from this thread's
// decoded copy of it, which is used only after its texels were compared
// with the texture's in that stretch and found the same. Sampling outside
// one reads the texels themselves.
struct TexDrawScope
{
    TexDrawScope();
    ~TexDrawScope();
    TexDrawScope(const TexDrawScope&) = delete;
    TexDrawScope& operator=(const TexDrawScope&) = delete;
};
// Blocks of eight samples this thread has read from decoded copies: tests
// ask whether a copy was read.
u64 texDecodedBlocks();
// With false, a CMPR level is always sampled from its own blocks, never from
// this thread's RGBA8 copy of it: tests hold the copies to the same bytes.
void allowCmprCopies(bool allowed);
// Samples this thread has taken from RGBA8 copies of CMPR levels.
u64 texCmprCopiedSamples();

// ---- screen-aligned textured quads (GxAligned.cpp)
// A triangle of a quad drawn by the aligned path: the s, t and q planes of
// every texture coordinate (value = c + dx x + dy y, rounded as a run's rows
// round it), and the columns [lo, hi) its rows may cover.
struct AlignedPlane
{
    f32 dx, dy, c;
};
struct AlignedTriangle
{
    AlignedPlane coord[MAX_TEX_COORDS][3];
    s32 lo, hi;
};
// Triangles one aligned draw takes at most: the halves of a quad, or of
// two where the clipper cut a quad's halves into an item each.
inline constexpr u32 ALIGNED_MOST = 4;
// The columns [lo[k], hi[k]) triangle k covers on a row (lo >= hi: none).
using AlignedCover = void (*)(const void* argument, s32 row, s32 lo[ALIGNED_MOST], s32 hi[ALIGNED_MOST]);
// True where every pixel of the program's draws depends on its texture
// coordinates alone and is written whole: bilinear I8 level-0 textures, a
// fused stage chain that reads only them, no depth written, no alpha
// compare, colour and alpha replaced.
bool alignedProgramApplies(const PixelProgram& p);
// True where each texture coordinate a stage samples has, on the triangle,
// an s that follows the column alone, a t that follows the row alone, and
// q 1 (no perspective).
bool alignedPlanesApply(const PixelProgram& p, const AlignedTriangle& tri);
// Draws rows [rowFrom, rowTo) of up to ALIGNED_MOST such triangles of such a
// program (alignedProgramApplies), each row's pixels of the first before the
// second's, and so on: each column's texel places and weights are worked out once,
// and each texel row's blend across the columns once for the rows that
// read it.
void alignedDraw(u8* colorBase, const PixelProgram& p, const AlignedTriangle* tris, u32 count, s32 rowFrom, s32 rowTo, AlignedCover cover,
                 const void* argument);
// With false, such quads go the general way: tests hold the aligned path
// to its bytes.
void allowAlignedQuads(bool allowed);
bool alignedQuadsAllowed();
// Triangles the aligned path has drawn, on every thread: tests ask whether
// it took a draw.
u64 alignedDraws();

// What the recorded draws may hold before they are drawn: screen vertices
// (128 bytes each, so half a megabyte) and program copies (under 40 KB each).
inline constexpr u32 RECORDED_VERTICES = 4096;
inline constexpr u32 KEPT_PROGRAMS = 32;

// ---- the drawing pool (GxWorkers.cpp)
// A job drawn in bands of EFB rows, each band drawn by one thread. A copy's
// band `band` of `bands` owns the blocks of BAND_ROWS rows whose index modulo
// `bands` is `band` (inBand); recorded draws cut the rows their own way.
using BandJob = void (*)(void* argument, u32 band, u32 bands);
inline constexpr u32 BAND_ROWS = 8;
inline bool inBand(u32 y, u32 band, u32 bands) { return (y / BAND_ROWS) % bands == band; }
// Runs every band of the job on the pool and the caller, `bands` of them (one
// per thread when 0; taken in turn by whichever thread is free); returns when
// all are done. Without helpers the caller runs the job alone as band 0 of 1.
// With `wake` false, helpers asleep are left asleep (a job too short to be
// worth waking them for), and with all of them asleep the caller runs it alone.
void runBandJob(BandJob job, void* argument, u32 bands = 0, bool wake = true);
// The pool's number for the calling thread: 1 and up for its helpers, 0 for
// any other thread (the caller of its jobs).
u32 poolThreadNumber();
// Which thread last drew EFB rows, as the bands of the drawing jobs note it:
// a later job over the same rows (the display copy and its clear) goes
// faster on the thread whose cache holds them. A hint only, which no
// picture depends on: rows no band noted read as the caller's, and nothing
// is noted while the pool has no helpers.
void noteRowsDrawn(u32 from, u32 to);
u32 rowsDrawnBy(u32 row);
// With true, every job wakes the helpers: tests hold the bands of jobs that
// would leave them asleep to the bytes of the caller alone.
void wakeHelpersForEveryJob(bool always);
// runBandJob left to the pool's workers: returns at once with a ticket for
// finishBandJob (0 when the caller had to run the job itself, having no
// helpers). The argument must stay valid until then.
u64 startBandJob(BandJob job, void* argument, u32 bands);
// True when the job started with the ticket is done.
bool bandJobDone(u64 started);
// Returns once the job started with the ticket is done, drawing any of its
// bands no worker has taken yet.
void finishBandJob(u64 started);
// runBandJob started once the job with the ticket `before` has every band
// taken by a thread, not drawn: each band of the new job must itself wait
// for the bands of the job before over its rows. Returns when both are done.
void runBandJobAfter(u64 before, BandJob job, void* argument, u32 bands);
// startBandJob started while the job with the ticket `before` may still have
// bands to draw or to take, as runBandJobAfter starts it: the pool's threads
// take what is left of that job first. Returns the new job's ticket (0 when
// the caller ran it itself).
u64 startBandJobAfter(u64 before, BandJob job, void* argument, u32 bands);
// Returns once ready(argument) holds, looking as the pool's threads wait for
// work: spinning a while, then giving the core away between looks.
void waitAsThePool(bool (*ready)(const void* argument), const void* argument);
// Jobs runBandJobAfter gave the pool while the one before was still drawn:
// tests ask whether two were in flight.
u64 jobsStartedAfter();
// The same for startBandJobAfter.
u64 jobsLeftAfter();
// Jobs either gave the pool while the two before were still drawn: tests
// ask whether three were in flight.
u64 jobsStartedBehindTwo();
// Returns once no job is running on the pool, whoever started it: for a
// thread that may not join the job (it did not start it) but must not read
// the frame buffer while the job writes it. Never called from a band.
void waitBandJobs();

// ---- command stream (GxFifo.cpp)
// Draws the recorded draws and blocks until the GPU worker has run every
// command written so far. Every call that reads or writes the EFB other than
// a draw goes through here.
void fifoWaitIdle();
// Blocks until the GPU worker has run every command written so far (nothing
// without a FIFO): a draw comes after the copies before it.
void fifoWaitWorker();
// Display-list recording: true when the draw calls are being recorded.
bool listRecording();
void listWriteBegin(Primitive primitive, u32 count);
void listWriteBytes(const void* bytes, u32 size);

// ---- copies (GxCopy.cpp)
// What the depth rows hold, followed on the caller's thread: nothing is
// known of any row once anything but a clear may have written depth (a
// draw that updates depth, a new render target); every row holds `depth`
// after the whole buffer is set to it.
void depthRowsForget(Context& ctx);
void depthRowsHold(Context& ctx, u32 depth);
// Texture copies whose clears found their depth rows holding the clear's
// value, so cleared only the colour: tests ask whether that was done.
u64 depthHeldClears();
void runDispCopy(const DispCopySetup& setup, u8* dest, bool clear);
void runTexCopy(const TexCopySetup& setup, u8* dest, bool clear);
// With helpers, a texture copy that reads and clears only the rows of its
// own rows of tiles is recorded on the owner's thread with the draws, to be
// made in its place among them, band by band of rows (drawRecorded makes
// it: every sync and every other reader or writer of the frame buffer).
// What it writes is kept apart from what the draws of its job read: a draw
// sampling its texels, a later copy into them, and a copy into texels that
// recorded draws sample are each preceded by drawRecorded, and so is a
// primitive whose arrays (or display list) lie in them. False where the
// copy is not recorded.
bool texCopyRecord(const TexCopySetup& setup, u8* dest, bool clear);
// Recorded copies over the rows [rowFrom, rowTo) of a band (multiples of
// four rows): the rows of tiles whose source rows lie there, those rows
// cleared behind them.
void texCopyRows(const RecordedCopy* copies, u32 count, s32 rowFrom, s32 rowTo);
// drawRecorded where the bytes [from, to) meet what recorded copies (or
// copies being made on the pool) write: the caller is about to read them.
void texCopyBeforeRead(Context& ctx, const u8* from, const u8* to);
// True where the bytes [from, to) meet the span [span[0], span[1]).
inline bool texSpanMeets(const u8* const span[2], const u8* from, const u8* to) { return from < span[1] && span[0] < to; }
// The span grown to take in the bytes [from, to); `empty` where it holds none yet.
inline void texSpanTakeIn(const u8* span[2], const u8* from, const u8* to, bool empty)
{
    span[0] = empty || from < span[0] ? from : span[0];
    span[1] = empty || to > span[1] ? to : span[1];
}
// A recorded texture copy's pixel weighs this fraction of a drawn one when a
// job's work is shared out.
inline constexpr u32 COPIED_PIXELS_PER_DRAWN = 8;

} // namespace gx
