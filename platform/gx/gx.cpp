/*
 * Keeps the drawing state of one global context and turns a stream of vertex calls into drawn
 * primitives. Setters with a limited range test their arguments first and leave the state alone
 * when one is refused. begin fixes the vertex description, the vertex calls fill one vertex value
 * by value, and the last value of the last vertex starts the draw without waiting for end. While a
 * display list records, begin and the vertex calls write to the list instead. Call init before
 * setting state: several calls that find no frame buffer run it, and it resets the state.
 */
#include "platform/gx/GxInternal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace gx
{

namespace
{
// reportMisuse indexes this by Misuse, so the entries must keep the order of that enum. A kind
// added there without a text here would pass a null pointer to the log's %s.
const char* const kMisuseNames[Misuse_Count] = {
    "vertex value outside a primitive",
    "vertex value does not match the vertex description",
    "index past the end of its array",
    "indexed attribute without an array",
    "primitive closed before all its vertices came",
    "argument out of range",
    "texture without usable texels",
    "draw from a thread that is not current",
    "command stream",
};

void recorderIdentity34(f32 m[3][4])
{
    // The parameter is really a pointer, so the size is spelled out as 12 floats; sizeof(m) would
    // cover no more than a pointer.
    std::memset(m, 0, sizeof(f32) * 12);
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
}

// Compares the caller with the thread that last took the context, through setCurrentThread or
// resetState. begin asks this once for a primitive; the vertex calls do not ask again.
bool recorderOnCurrentThread(Context& ctx)
{
    if (ctx.currentThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
        return true;
    reportMisuse(Misuse_WrongThread, "begin");
    return false;
}

// What directAt holds once a descriptor is set: no place takes a value
// unchecked.
void recorderNoDirectPlaces(Context& ctx) { std::memset(ctx.directAt, Attribute_Count, sizeof(ctx.directAt)); }

// directAt for the stream of activeAttrs.
void recorderFindDirectPlaces(Context& ctx)
{
    recorderNoDirectPlaces(ctx);
    // Places are positions in the stream, not attribute numbers. With a direct position, an
    // indexed colour and a direct first coordinate set, the places hold Attribute_Position,
    // Attribute_Count and Attribute_TexCoord0. Attribute_Count equals no attribute a caller names,
    // so the indexed place goes to the checked path.
    for (u32 k = 0; k < ctx.activeCount; ++k)
    {
        const u32 a = ctx.activeAttrs[k];
        // All coordinate sets are stored as Attribute_TexCoord0, because a texture coordinate call
        // does not say which set it fills.
        if (ctx.state.attributes[a].input == Input_Direct)
            ctx.directAt[k] = u8(a >= Attribute_TexCoord0 ? u32(Attribute_TexCoord0) : a);
    }
}

// The stream's next value is a direct one of `attribute` (of a coordinate set
// where Attribute_TexCoord0), which recorderNextAttribute takes.
inline bool recorderTakesDirect(const Context& ctx, u32 attribute) { return ctx.inPrimitive && ctx.directAt[ctx.attrCursor] == attribute; }

// Attribute slots enabled by the descriptors, in stream order: collected
// again only once a descriptor was set.
void recorderCollectAttributes(Context& ctx)
{
    // Only begin collects. After a descriptor is set inside an open primitive, activeAttrs keeps
    // the old stream until the next begin, while recorderNextAttribute compares it with the new
    // input types and refuses what no longer fits.
    if (!ctx.activeStale)
        return;
    ctx.activeStale = false;
    ctx.activeCount = 0;
    // Values are expected in the order of the Attribute enum, whatever order the descriptors were
    // set in.
    for (u32 a = 0; a < Attribute_Count; ++a)
        if (ctx.state.attributes[a].input != Input_None)
            ctx.activeAttrs[ctx.activeCount++] = a;
    recorderFindDirectPlaces(ctx);
}

// The primitive's last vertex came: it is drawn unless broken. Apart from
// the vertex calls, which pay for what it keeps in registers only when a
// primitive ends.
__attribute__((noinline)) void recorderPrimitiveDone(Context& ctx)
{
    // Closed before drawing, so a vertex value sent after the last one is reported as outside a
    // primitive, and end finds nothing left open.
    ctx.inPrimitive = false;
    if (!ctx.primitiveBroken)
    {
        fifoWaitWorker();
        drawPrimitive(ctx);
    }
    // Also drops the vertices a broken primitive had gathered before its first refused value.
    ctx.vertices.clear();
}

// The next vertex starts from the last one's values: every attribute the
// descriptors enable is sent whole for each vertex of an unbroken primitive
// (else its vertices are dropped), and the rest keep the defaults begin
// gave them; only the matrix, which a call between vertices may change,
// is set again.
__attribute__((always_inline)) inline void recorderVertexDone(Context& ctx)
{
    if (!ctx.primitiveBroken)
        ctx.vertices.push_back(ctx.current);
    // Vertices count even when the primitive is broken, so it still closes after the expected
    // number and its remaining values are not taken for stray ones.
    ++ctx.received;
    ctx.current.matrixId = ctx.state.currentMatrix;
    ctx.attrCursor = 0;
    if (ctx.received == ctx.expected)
        recorderPrimitiveDone(ctx);
}

// Next attribute of the stream, checked against what the caller sends. Null
// when the value is refused (the primitive is then dropped).
__attribute__((always_inline)) inline const AttributeState* recorderNextAttribute(Context& ctx, u32& attribute, bool indexed, InputType width)
{
    if (!ctx.inPrimitive)
    {
        // There is no primitive to spoil here, so this only reports; the refusals below also mark
        // the open one broken.
        reportMisuse(Misuse_VertexOutsidePrimitive, "vertex value");
        return nullptr;
    }
    if (ctx.attrCursor >= ctx.activeCount)
    {
        reportMisuse(Misuse_WrongAttribute, "more values than the vertex description holds");
        ctx.primitiveBroken = true;
        return nullptr;
    }
    const u32 a = ctx.activeAttrs[ctx.attrCursor];
    const AttributeState& st = ctx.state.attributes[a];
    // An indexed value must have exactly the described width: vertexIndex8 is refused where the
    // description says Input_Index16. A direct value must name the attribute that is due, except
    // that Attribute_TexCoord0 stands for whichever coordinate set comes next. The width argument
    // plays no part for direct values.
    const bool ok = indexed ? st.input == width : st.input == Input_Direct && (attribute == a || (attribute == Attribute_TexCoord0 && a >= Attribute_TexCoord0));
    if (!ok)
    {
        reportMisuse(Misuse_WrongAttribute, "vertex value");
        ctx.primitiveBroken = true;
        return nullptr;
    }
    // Hands the attribute that was due back to the caller. A texture coordinate call passes in
    // Attribute_TexCoord0 and may get the second set back; an indexed call learns here what it is
    // to fetch.
    attribute = a;
    return &st;
}

__attribute__((always_inline)) inline void recorderAdvance(Context& ctx)
{
    // begin refuses a description without a position, so activeCount is at least 1 in an open
    // primitive and the cursor meets it exactly once for each vertex.
    if (++ctx.attrCursor == ctx.activeCount)
        recorderVertexDone(ctx);
}

// Takes a position by the quick path when directAt already proves that a direct one is due, and
// otherwise by recorderNextAttribute, which reports the mismatch. Both paths move the cursor by
// one place.
void recorderSetPosition(Context& ctx, f32 x, f32 y, f32 z)
{
    if (recorderTakesDirect(ctx, Attribute_Position))
    {
        ctx.current.pos[0] = x;
        ctx.current.pos[1] = y;
        ctx.current.pos[2] = z;
        recorderAdvance(ctx);
        return;
    }
    u32 a = Attribute_Position;
    if (recorderNextAttribute(ctx, a, false, Input_Direct) != nullptr)
    {
        ctx.current.pos[0] = x;
        ctx.current.pos[1] = y;
        ctx.current.pos[2] = z;
    }
    // A refused value still uses up its place. Without this step the values after it would be
    // matched with the wrong attributes and the vertex count would never be reached.
    if (ctx.inPrimitive)
        recorderAdvance(ctx);
}

void recorderSetTexCoord(Context& ctx, f32 s, f32 t)
{
    if (recorderTakesDirect(ctx, Attribute_TexCoord0))
    {
        // directAt tells only that some coordinate set is due; activeAttrs tells which one. Both
        // must therefore describe the same stream, which recorderCollectAttributes ensures by
        // filling them together.
        f32* const set = ctx.current.tex[ctx.activeAttrs[ctx.attrCursor] - Attribute_TexCoord0];
        set[0] = s;
        set[1] = t;
        recorderAdvance(ctx);
        return;
    }
    u32 a = Attribute_TexCoord0;
    if (recorderNextAttribute(ctx, a, false, Input_Direct) != nullptr)
    {
        ctx.current.tex[a - Attribute_TexCoord0][0] = s;
        ctx.current.tex[a - Attribute_TexCoord0][1] = t;
    }
    if (ctx.inPrimitive)
        recorderAdvance(ctx);
}

// Divides by two to the power of fractionBits: 384 with 8 fraction bits gives 1.5, and with 0 bits
// it stays 384.
f32 recorderFixed(s16 v, u32 fractionBits) { return std::ldexp(static_cast<f32>(v), -static_cast<int>(fractionBits)); }

// Reads element `index` of an indexed attribute's array into the vertex.
void recorderFetchIndexed(Context& ctx, u32 index, InputType width)
{
    // Output only: for an indexed value recorderNextAttribute does not look at the attribute
    // passed in, since an index call does not name one.
    u32 a = 0;
    const AttributeState* st = recorderNextAttribute(ctx, a, true, width);
    if (st != nullptr)
    {
        // Colours take 4 bytes whatever their format says. Positions and coordinates take 4 bytes
        // for each float component or 2 for each s16, so three s16 components make 6.
        u32 elementSize = 4;
        if (a == Attribute_Position || a >= Attribute_TexCoord0)
            elementSize = st->components * (st->type == Component_F32 ? 4u : 2u);
        if (st->base == nullptr)
        {
            reportMisuse(Misuse_NoArray, "indexed attribute");
            ctx.primitiveBroken = true;
        }
        else if (static_cast<u64>(index) * st->stride + elementSize > st->size)
        {
            // The whole element must fit, not just its first byte. With a stride of 12, three
            // floats and a size of 120, index 9 ends at 108 + 12 = 120 and passes, while index 10
            // ends at 132 and is refused. The sum is made in 64 bits, so a large index or stride
            // cannot wrap round to a small offset.
            reportMisuse(Misuse_IndexOutOfArray, "vertex index");
            ctx.primitiveBroken = true;
        }
        else
        {
            const u8* p = st->base + static_cast<size_t>(index) * st->stride;
            // Components the format leaves out stay 0: the z of a two-component position, or the t
            // of a one-component coordinate.
            f32 v[3] = {0.0f, 0.0f, 0.0f};
            if (a != Attribute_Color0 && a != Attribute_MatrixIndex)
            {
                // setVertexFormat admits at most 3 components for a position and 2 for a
                // coordinate, which keeps the writes inside v.
                for (u32 i = 0; i < st->components; ++i)
                {
                    if (st->type == Component_F32)
                        std::memcpy(&v[i], p + 4 * i, 4);
                    else
                    {
                        s16 s;
                        // Copied rather than read through a cast pointer, because base and stride
                        // come from the caller and need not be aligned for the type.
                        std::memcpy(&s, p + 2 * i, 2);
                        v[i] = recorderFixed(s, st->fractionBits);
                    }
                }
            }
            if (a == Attribute_Position)
                std::memcpy(ctx.current.pos, v, sizeof(v));
            else if (a == Attribute_Color0)
                std::memcpy(&ctx.current.color, p, 4);
            else
            {
                // Only coordinate sets may reach this branch, or the subtraction would wrap. The
                // matrix index cannot, because setVertexDescriptor refuses to make it indexed.
                ctx.current.tex[a - Attribute_TexCoord0][0] = v[0];
                ctx.current.tex[a - Attribute_TexCoord0][1] = v[1];
            }
        }
    }
    if (ctx.inPrimitive)
        recorderAdvance(ctx);
}

// Returns its own condition, so a setter can report and decide in one expression. The text names
// the refused argument in the log.
bool recorderCheck(bool ok, const char* what)
{
    if (!ok)
        reportMisuse(Misuse_BadArgument, what);
    return ok;
}

// The colour and the alpha half of a stage take the same operation settings.
void recorderSetOp(u32 stage, TevOp op, TevBias bias, TevScale scale, bool clamp, TevReg out, bool alpha)
{
    if (!recorderCheck(stage < MAX_TEV_STAGES && op <= TevOp_Sub && bias <= Bias_SubHalf && scale <= Scale_Half && out <= Reg_2,
                       alpha ? "alpha op" : "colour op"))
        return;
    // Reached only once all arguments have passed, so a refused call never leaves a stage half
    // changed.
    TevStageState& s = changedState().stages[stage];
    (alpha ? s.alphaOp : s.colorOp) = op;
    (alpha ? s.alphaBias : s.colorBias) = bias;
    (alpha ? s.alphaScale : s.colorScale) = scale;
    (alpha ? s.alphaClamp : s.colorClamp) = clamp;
    (alpha ? s.alphaOut : s.colorOut) = out;
}

} // namespace

// First of the program's static objects: their constructors and
// destructors may draw.
__attribute__((init_priority(101))) Context g_context;

const State& getState() { return context().state; }

void reportMisuse(Misuse kind, const char* what)
{
    Context& ctx = context();
    ctx.misuseCount.fetch_add(1, std::memory_order_relaxed);
    // exchange returns the previous value, so even when several threads report the same kind at
    // once only one of them prints. The counter above still counts each report.
    if (!ctx.misuseLogged[kind].exchange(true))
        std::fprintf(stderr, "gx: %s (%s); further reports of this kind are counted only\n", kMisuseNames[kind], what);
}

u32 getMisuseCount() { return context().misuseCount.load(); }

void init()
{
    Context& ctx = context();
    // Copies made before write the caller's memory: they are not dropped.
    if (!ctx.recordedCopies.empty())
        drawRecorded(ctx);
    // When no copy was waiting, the recorded draws are discarded undrawn: the buffers they would
    // fill are refilled below.
    dropRecorded(ctx);
    ctx.target = Target_Main;
    // An emptied parked buffer marks a target as unused, and selectTarget fills it afresh when it
    // is next chosen.
    for (u32 t = 0; t < Target_Count; ++t)
    {
        ctx.parkedColor[t].clear();
        ctx.parkedDepth[t].clear();
    }
    ctx.efbColor.assign(EFB_WIDTH * EFB_HEIGHT * 4, 0);
    ctx.efbDepth.assign(EFB_WIDTH * EFB_HEIGHT, DEPTH_MAX);
    // Must be given the same value the whole depth buffer was just filled with.
    depthRowsHold(ctx, DEPTH_MAX);
    // assign left all four bytes of each pixel at 0; this makes the black opaque.
    for (u32 i = 0; i < EFB_WIDTH * EFB_HEIGHT; ++i)
        ctx.efbColor[i * 4 + 3] = 255;
    // Besides the settings, this makes the calling thread the current one.
    resetState();
}

void resetState()
{
    Context& ctx = context();
    ctx.state = State{};
    State& st = changedState();
    for (auto& m : st.positionMatrices)
        recorderIdentity34(m);
    for (auto& m : st.texMatrices)
        recorderIdentity34(m);
    // The third row becomes 0, 0, 1, -1, so a point with w = 1 gets z - 1: depth 0 becomes -1 and
    // depth 1 becomes 0.
    st.projection[0][0] = st.projection[1][1] = st.projection[3][3] = 1.0f;
    st.projection[2][2] = 1.0f;
    st.projection[2][3] = -1.0f;
    // By default each generated coordinate reads the vertex coordinate set of its own number.
    for (u32 i = 0; i < MAX_TEX_COORDS; ++i)
        st.texGens[i].source = static_cast<TexGenSource>(TexGenSrc_Tex0 + i);
    ctx.misuseCount = 0;
    // Allows each kind of misuse to be logged once more after a reset.
    for (auto& logged : ctx.misuseLogged)
        logged = false;
    // An open primitive is dropped without a report. The collected stream is marked stale as well,
    // because the descriptors it came from have just been replaced.
    ctx.inPrimitive = false;
    ctx.activeStale = true;
    ctx.vertices.clear();
    // Room for ordinary primitives up front. A longer one still works, but the buffer has to grow
    // while its vertices arrive.
    ctx.vertices.reserve(4096);
    ctx.transformed.reserve(4096);
    ctx.currentThread = std::this_thread::get_id();
}

// The context changes hands (callers take it under their drawing lock, and
// free or rewrite texels under it): the recorded draws are drawn first.
void setCurrentThread()
{
    Context& ctx = context();
    ctx.currentThread = std::this_thread::get_id();
    drawRecorded(ctx);
}

// ---------------------------------------------------------------- frame buffer
void setPixelFormat(PixelFormat format)
{
    // The wait comes before the check, so even a refused format waits for the fifo.
    fifoWaitIdle();
    if (recorderCheck(format <= PixelFormat_RGB565_Z16, "pixel format"))
        changedState().pixelFormat = format;
}

void clearEfb(u32 rgba, u32 depth)
{
    fifoWaitIdle();
    Context& ctx = context();
    if (ctx.efbColor.empty())
        init();
    // Red is the high byte: 0x11223344 is stored as the bytes 11, 22, 33, 44 in memory,
    // independent of the machine's byte order. peekColor puts them together the same way.
    const u8 c[4] = {u8(rgba >> 24), u8(rgba >> 16), u8(rgba >> 8), u8(rgba)};
    for (u32 i = 0; i < EFB_WIDTH * EFB_HEIGHT; ++i)
        std::memcpy(&ctx.efbColor[i * 4], c, 4);
    // Values above DEPTH_MAX are limited, not refused. The limited value is also the one handed to
    // depthRowsHold, which must match the buffer.
    const u32 d = depth > DEPTH_MAX ? DEPTH_MAX : depth;
    std::fill(ctx.efbDepth.begin(), ctx.efbDepth.end(), d);
    depthRowsHold(ctx, d);
}

u32 peekColor(u32 x, u32 y)
{
    fifoWaitIdle();
    Context& ctx = context();
    // Outside the buffer, or before it exists, the answer is 0, which a caller cannot tell from a
    // pixel that is black with zero alpha.
    if (x >= EFB_WIDTH || y >= EFB_HEIGHT || ctx.efbColor.empty())
        return 0;
    const u8* p = &ctx.efbColor[(y * EFB_WIDTH + x) * 4];
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3];
}

u32 peekDepth(u32 x, u32 y)
{
    fifoWaitIdle();
    Context& ctx = context();
    // The same answer of 0 for a bad place as in peekColor; here it equals the lowest depth value.
    if (x >= EFB_WIDTH || y >= EFB_HEIGHT || ctx.efbDepth.empty())
        return 0;
    return ctx.efbDepth[y * EFB_WIDTH + x];
}

// Pokes have blend settings of their own: this leaves those of setBlendMode alone, and
// setBlendMode does not affect pokeColor.
void pokeBlendMode(BlendMode mode, BlendFactor src, BlendFactor dst, LogicOp op)
{
    if (!recorderCheck(mode <= Blend_Subtract && src <= Factor_InvDstAlpha && dst <= Factor_InvDstAlpha && op <= Logic_Xor, "poke blend mode"))
        return;
    State& st = changedState();
    st.pokeMode = mode;
    st.pokeSrc = src;
    st.pokeDst = dst;
    st.pokeLogic = op;
}

void pokeColor(u32 x, u32 y, u32 rgba)
{
    fifoWaitIdle();
    Context& ctx = context();
    // A poke outside the buffer is ignored without a misuse report.
    if (x >= EFB_WIDTH || y >= EFB_HEIGHT || ctx.efbColor.empty())
        return;
    const State& st = ctx.state;
    const s32 src[4] = {s32(rgba >> 24), s32((rgba >> 16) & 0xFF), s32((rgba >> 8) & 0xFF), s32(rgba & 0xFF)};
    // The settings of pokeBlendMode are passed here and the two flags are fixed at true, so
    // neither the blend mode of draws nor colorUpdate and alphaUpdate are handed on.
    blendPixel(&ctx.efbColor[(y * EFB_WIDTH + x) * 4], src, st.pokeMode, st.pokeSrc, st.pokeDst, st.pokeLogic, true, true,
               st.pixelFormat == PixelFormat_RGB565_Z16);
}

const u8* efbColorBytes()
{
    fifoWaitIdle();
    Context& ctx = context();
    if (ctx.efbColor.empty())
        init();
    // The pointer goes with the storage, not with the current target: selectTarget swaps buffers,
    // so afterwards it shows the target that was parked.
    return ctx.efbColor.data();
}

// ---------------------------------------------------------------- render targets
void selectTarget(Target target)
{
    if (!recorderCheck(target < Target_Count, "render target"))
        return;
    // Queued commands must finish before the swap, or they would land in the other target's
    // buffers. targetColorBytes relies on this when it reads a parked target without waiting.
    fifoWaitIdle();
    Context& ctx = context();
    if (ctx.efbColor.empty())
        init();
    // Compared only after a possible init, which sets the current target back to Target_Main.
    if (target == ctx.target)
        return;
    // What was noted about the depth rows belongs to the buffer that is about to be parked.
    depthRowsForget(ctx);
    // The parked slot of the current target is kept empty. The first pair of swaps parks the live
    // buffers and leaves the live ones empty; the second pair fetches the new target's buffers and
    // leaves that emptiness in its slot, so the rule holds again.
    ctx.efbColor.swap(ctx.parkedColor[ctx.target]);
    ctx.efbDepth.swap(ctx.parkedDepth[ctx.target]);
    ctx.efbColor.swap(ctx.parkedColor[target]);
    ctx.efbDepth.swap(ctx.parkedDepth[target]);
    ctx.target = target;
    // First use of this target since init: it starts as opaque black at the farthest depth, as
    // init leaves the main one.
    if (ctx.efbColor.empty())
    {
        ctx.efbColor.assign(EFB_WIDTH * EFB_HEIGHT * 4, 0);
        ctx.efbDepth.assign(EFB_WIDTH * EFB_HEIGHT, DEPTH_MAX);
        for (u32 i = 0; i < EFB_WIDTH * EFB_HEIGHT; ++i)
            ctx.efbColor[i * 4 + 3] = 255;
    }
}

Target currentTarget() { return context().target; }

const u8* targetColorBytes(Target target)
{
    if (target >= Target_Count)
        return nullptr;
    Context& ctx = context();
    // A target not current is complete: switching waited for its commands.
    if (target != ctx.target)
        return ctx.parkedColor[target].empty() ? nullptr : ctx.parkedColor[target].data();
    fifoWaitIdle();
    // Null means the target has no buffer yet. Unlike efbColorBytes this does not create one, so
    // it cannot reset the state.
    return ctx.efbColor.empty() ? nullptr : ctx.efbColor.data();
}

// ---------------------------------------------------------------- transform
void setViewport(f32 x, f32 y, f32 width, f32 height, f32 nearZ, f32 farZ)
{
    f32* v = changedState().viewport;
    v[0] = x;
    v[1] = y;
    v[2] = width;
    v[3] = height;
    v[4] = nearZ;
    v[5] = farZ;
}

void setViewportJitter(f32 x, f32 y, f32 width, f32 height, f32 nearZ, f32 farZ, u32 field)
{
    // Field 0 shifts the viewport by half a pixel, so y = 10 becomes 9.5; any other field keeps y
    // as given.
    setViewport(x, field == 0 ? y - 0.5f : y, width, height, nearZ, farZ);
}

void setScissor(u32 x, u32 y, u32 width, u32 height)
{
    u32* s = changedState().scissor;
    s[0] = x;
    s[1] = y;
    s[2] = width;
    s[3] = height;
}

void setCullMode(CullMode mode)
{
    if (recorderCheck(mode <= Cull_All, "cull mode"))
        changedState().cull = mode;
}

void setProjection(const f32 matrix[4][4], ProjectionType type)
{
    if (!recorderCheck(matrix != nullptr && type <= Projection_Orthographic, "projection"))
        return;
    State& st = changedState();
    std::memcpy(st.projection, matrix, sizeof(st.projection));
    st.projectionType = type;
}

// Position matrices are named by multiples of 3: ids 0, 3 and 6 are slots 0, 1 and 2, and id 4 is
// refused. setCurrentMatrix and vertexMatrixIndex follow the same rule, whereas loadTextureMatrix
// takes plain slot numbers.
void loadPositionMatrix(const f32 matrix[3][4], u32 id)
{
    if (!recorderCheck(matrix != nullptr && id % 3 == 0 && id / 3 < POSITION_MATRIX_COUNT, "position matrix id"))
        return;
    std::memcpy(changedState().positionMatrices[id / 3], matrix, sizeof(f32) * 12);
}

void setCurrentMatrix(u32 id)
{
    if (recorderCheck(id % 3 == 0 && id / 3 < POSITION_MATRIX_COUNT, "current matrix id"))
        changedState().currentMatrix = id;
}

void loadTextureMatrix(const f32 matrix[3][4], u32 slot)
{
    if (!recorderCheck(matrix != nullptr && slot < TEX_MATRIX_COUNT, "texture matrix"))
        return;
    std::memcpy(changedState().texMatrices[slot], matrix, sizeof(f32) * 12);
}

void setPointSize(f32 pixels)
{
    // Accepts sizes above 0 and up to 256 pixels. NaN and infinity are refused, so later
    // arithmetic never meets them from here.
    if (recorderCheck(std::isfinite(pixels) && pixels > 0.0f && pixels <= 256.0f, "point size"))
        changedState().pointSize = pixels;
}

void setLineWidth(f32 pixels)
{
    if (recorderCheck(std::isfinite(pixels) && pixels > 0.0f && pixels <= 256.0f, "line width"))
        changedState().lineWidth = pixels;
}

// ---------------------------------------------------------------- vertices
void clearVertexDescriptors()
{
    Context& ctx = context();
    // Only the inputs are cleared; formats and arrays stay and apply again once an attribute is
    // enabled.
    for (AttributeState& a : changedState().attributes)
        a.input = Input_None;
    ctx.activeStale = true;
    recorderNoDirectPlaces(ctx);
}

void setVertexDescriptor(Attribute attribute, InputType type)
{
    if (!recorderCheck(attribute < Attribute_Count && type <= Input_Index16, "vertex descriptor"))
        return;
    // A matrix index can only be sent directly. recorderFetchIndexed depends on this, as it has no
    // branch for fetching one.
    if (!recorderCheck(attribute != Attribute_MatrixIndex || type == Input_Direct || type == Input_None, "indexed matrix index"))
        return;
    Context& ctx = context();
    changedState().attributes[attribute].input = type;
    // Both steps are needed: the stale mark makes the next begin collect the stream again, and
    // emptying directAt stops the quick path at once if a primitive is still open.
    ctx.activeStale = true;
    recorderNoDirectPlaces(ctx);
}

void setVertexFormat(Attribute attribute, u32 components, ComponentType type, u32 fractionBits)
{
    if (!recorderCheck(attribute < Attribute_Count && type <= Component_S16 && fractionBits < 16, "vertex format"))
        return;
    const bool pos = attribute == Attribute_Position;
    const bool tex = attribute >= Attribute_TexCoord0;
    // Positions have 2 or 3 components and coordinates 1 or 2. For the other attributes the count
    // is stored unchecked, since their size does not depend on it.
    if (!recorderCheck((pos && (components == 2 || components == 3)) || (tex && (components == 1 || components == 2)) || (!pos && !tex),
                       "component count"))
        return;
    AttributeState& a = changedState().attributes[attribute];
    a.components = components;
    a.type = type;
    a.fractionBits = fractionBits;
}

void setArray(Attribute attribute, const void* base, u32 stride, u32 size)
{
    if (!recorderCheck(attribute < Attribute_Count && attribute != Attribute_MatrixIndex, "array attribute"))
        return;
    AttributeState& a = changedState().attributes[attribute];
    // Only the pointer is kept. The elements are read when each index arrives, so the memory must
    // stay valid until the last indexed vertex has been sent.
    a.base = static_cast<const u8*>(base);
    a.stride = stride;
    // A null base removes the array; an indexed value then ends in Misuse_NoArray.
    a.size = base == nullptr ? 0 : size;
}

void begin(Primitive primitive, u32 count)
{
    Context& ctx = context();
    // The primitive's vertices read its arrays now: not while copies may
    // still write them.
    if ((!ctx.recordedCopies.empty() || (ctx.drawing != 0 && !ctx.drawingCopies.empty())) &&
        ctx.currentThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
        for (const AttributeState& a : ctx.state.attributes)
            if (a.base != nullptr)
                texCopyBeforeRead(ctx, a.base, a.base + a.size);
    // Returns before any primitive is opened, so recording leaves the vertex state of the context
    // untouched. The count has to fit in 16 bits.
    if (listRecording())
    {
        if (recorderOnCurrentThread(ctx) && recorderCheck(primitive <= Primitive_Quads && count <= 0xFFFF, "display-list primitive"))
            listWriteBegin(primitive, count);
        return;
    }
    // The unfinished primitive is reported and dropped, and the new one goes on as usual. It is
    // closed before the checks below, so a refused begin leaves nothing open and the vertex values
    // after it are reported as well.
    if (ctx.inPrimitive)
        reportMisuse(Misuse_ShortPrimitive, "begin inside an open primitive");
    ctx.inPrimitive = false;
    ctx.vertices.clear();
    if (!recorderOnCurrentThread(ctx) || !recorderCheck(primitive <= Primitive_Quads, "primitive type"))
        return;
    if (ctx.efbColor.empty())
        init();
    // Has to follow init, which replaces the descriptors and marks the stream stale.
    recorderCollectAttributes(ctx);
    // An empty primitive is allowed and opens nothing; end is then silent.
    if (count == 0)
        return;
    // Guarantees at least one value for each vertex, without which recorderAdvance could never
    // complete one.
    if (!recorderCheck(ctx.state.attributes[Attribute_Position].input != Input_None, "vertex description without position"))
        return;
    ctx.inPrimitive = true;
    ctx.primitiveBroken = false;
    ctx.primitive = primitive;
    ctx.expected = count;
    ctx.received = 0;
    // Starting values for attributes the description leaves out: white for the colour and the
    // current matrix for the position. recorderVertexDone carries them from vertex to vertex.
    ctx.current = RawVertex{};
    ctx.current.matrixId = ctx.state.currentMatrix;
    ctx.current.color = 0xFFFFFFFF;
    ctx.attrCursor = 0;
}

// A complete primitive has already closed itself with its last value, so one still open here lacks
// vertices. It is dropped, never drawn in part.
void end()
{
    Context& ctx = context();
    if (ctx.inPrimitive)
    {
        reportMisuse(Misuse_ShortPrimitive, "end");
        ctx.inPrimitive = false;
        ctx.vertices.clear();
    }
}

void vertexMatrixIndex(u8 id)
{
    // A recording list gets the raw bytes as the caller passed them, with no test against the
    // vertex description here. The other vertex calls do the same.
    if (listRecording())
        return listWriteBytes(&id, 1);
    Context& ctx = context();
    u32 a = Attribute_MatrixIndex;
    if (recorderNextAttribute(ctx, a, false, Input_Direct) != nullptr)
    {
        if (id % 3 == 0 && id / 3 < POSITION_MATRIX_COUNT)
            ctx.current.matrixId = id;
        else
        {
            reportMisuse(Misuse_BadArgument, "matrix index");
            // The bad id drops the whole primitive, but the value still moves the stream on below.
            ctx.primitiveBroken = true;
        }
    }
    if (ctx.inPrimitive)
        recorderAdvance(ctx);
}

void vertexPosition(f32 x, f32 y)
{
    if (listRecording())
    {
        const f32 v[2] = {x, y};
        return listWriteBytes(v, sizeof(v));
    }
    recorderSetPosition(context(), x, y, 0.0f);
}

void vertexPosition(f32 x, f32 y, f32 z)
{
    if (listRecording())
    {
        const f32 v[3] = {x, y, z};
        return listWriteBytes(v, sizeof(v));
    }
    recorderSetPosition(context(), x, y, z);
}

void vertexPosition(s16 x, s16 y)
{
    if (listRecording())
    {
        const s16 v[2] = {x, y};
        return listWriteBytes(v, sizeof(v));
    }
    // An s16 carries no scale of its own; the position format set by setVertexFormat supplies it.
    const u32 f = context().state.attributes[Attribute_Position].fractionBits;
    recorderSetPosition(context(), recorderFixed(x, f), recorderFixed(y, f), 0.0f);
}

void vertexPosition(s16 x, s16 y, s16 z)
{
    if (listRecording())
    {
        const s16 v[3] = {x, y, z};
        return listWriteBytes(v, sizeof(v));
    }
    const u32 f = context().state.attributes[Attribute_Position].fractionBits;
    recorderSetPosition(context(), recorderFixed(x, f), recorderFixed(y, f), recorderFixed(z, f));
}

void vertexColor(u32 rgba)
{
    if (listRecording())
        return listWriteBytes(&rgba, sizeof(rgba));
    Context& ctx = context();
    if (recorderTakesDirect(ctx, Attribute_Color0))
    {
        ctx.current.color = rgba;
        recorderAdvance(ctx);
        return;
    }
    u32 a = Attribute_Color0;
    if (recorderNextAttribute(ctx, a, false, Input_Direct) != nullptr)
        ctx.current.color = rgba;
    if (ctx.inPrimitive)
        recorderAdvance(ctx);
}

void vertexTexCoord(f32 s, f32 t)
{
    if (listRecording())
    {
        const f32 v[2] = {s, t};
        return listWriteBytes(v, sizeof(v));
    }
    recorderSetTexCoord(context(), s, t);
}

void vertexTexCoord(s16 s, s16 t)
{
    if (listRecording())
    {
        const s16 v[2] = {s, t};
        return listWriteBytes(v, sizeof(v));
    }
    Context& ctx = context();
    // The fraction bits are those of the coordinate set this value fills.
    u32 f = 0;
    // Looks ahead to the set that is due, as sets may differ: 256 is 1.0 for a set with 8 fraction
    // bits and 4.0 for one with 6. If no set is due, the value is refused later and f does not
    // matter.
    if (ctx.attrCursor < ctx.activeCount && ctx.activeAttrs[ctx.attrCursor] >= Attribute_TexCoord0)
        f = ctx.state.attributes[ctx.activeAttrs[ctx.attrCursor]].fractionBits;
    recorderSetTexCoord(ctx, recorderFixed(s, f), recorderFixed(t, f));
}

void vertexIndex8(u8 index)
{
    if (listRecording())
        return listWriteBytes(&index, 1);
    // The width goes along so that an 8-bit index is refused where the description expects 16
    // bits.
    recorderFetchIndexed(context(), index, Input_Index8);
}

void vertexIndex16(u16 index)
{
    if (listRecording())
        return listWriteBytes(&index, 2);
    recorderFetchIndexed(context(), index, Input_Index16);
}

// ---------------------------------------------------------------- colour channel
void setChannelCount(u32 count)
{
    // There is one colour channel, so the count only switches it on or off.
    if (recorderCheck(count <= 1, "channel count"))
        changedState().channelCount = count;
}

void setChannelControl(bool lighting, ColorSource ambient, ColorSource material)
{
    if (!recorderCheck(ambient <= Source_Vertex && material <= Source_Vertex, "channel sources"))
        return;
    State& st = changedState();
    st.lighting = lighting;
    st.ambientSource = ambient;
    st.materialSource = material;
}

void setChannelAmbient(u32 rgba) { changedState().ambient = rgba; }
void setChannelMaterial(u32 rgba) { changedState().material = rgba; }

// ---------------------------------------------------------------- texture coordinates
void setTexGenCount(u32 count)
{
    if (recorderCheck(count <= MAX_TEX_COORDS, "texture coordinate count"))
        changedState().texGenCount = count;
}

void setTexCoordGen(u32 coord, TexGenType type, TexGenSource source, u32 matrix)
{
    // The matrix is a texture matrix slot or TEX_MATRIX_IDENTITY, which is also the highest value
    // allowed.
    if (!recorderCheck(coord < MAX_TEX_COORDS && type <= TexGen_Mtx3x4 && source <= TexGenSrc_Tex0 + 7 && matrix <= TEX_MATRIX_IDENTITY,
                       "texture coordinate generation"))
        return;
    TexGenState& g = changedState().texGens[coord];
    g.type = type;
    g.source = source;
    g.matrix = matrix;
}

// ---------------------------------------------------------------- texture environment
void setTevStageCount(u32 count)
{
    if (recorderCheck(count >= 1 && count <= MAX_TEV_STAGES, "stage count"))
        changedState().tevStageCount = count;
}

void setTevOrder(u32 stage, u32 coord, u32 map, RasterChannel channel)
{
    // Coordinate and map may each be a real number or the matching NONE value, which lies outside
    // the normal range and so needs its own test.
    if (!recorderCheck(stage < MAX_TEV_STAGES && (coord < MAX_TEX_COORDS || coord == TEX_COORD_NONE) &&
                           (map < MAX_TEX_MAPS || map == TEX_MAP_NONE) && channel <= Channel_None,
                       "stage order"))
        return;
    TevStageState& s = changedState().stages[stage];
    s.coord = coord;
    s.map = map;
    s.channel = channel;
}

void setTevColorIn(u32 stage, TevColorArg a, TevColorArg b, TevColorArg c, TevColorArg d)
{
    if (!recorderCheck(stage < MAX_TEV_STAGES && a <= CC_Zero && b <= CC_Zero && c <= CC_Zero && d <= CC_Zero, "colour inputs"))
        return;
    TevStageState& s = changedState().stages[stage];
    s.colorIn[0] = a;
    s.colorIn[1] = b;
    s.colorIn[2] = c;
    s.colorIn[3] = d;
}

void setTevAlphaIn(u32 stage, TevAlphaArg a, TevAlphaArg b, TevAlphaArg c, TevAlphaArg d)
{
    if (!recorderCheck(stage < MAX_TEV_STAGES && a <= CA_Zero && b <= CA_Zero && c <= CA_Zero && d <= CA_Zero, "alpha inputs"))
        return;
    TevStageState& s = changedState().stages[stage];
    s.alphaIn[0] = a;
    s.alphaIn[1] = b;
    s.alphaIn[2] = c;
    s.alphaIn[3] = d;
}

void setTevColorOp(u32 stage, TevOp op, TevBias bias, TevScale scale, bool clamp, TevReg out)
{
    recorderSetOp(stage, op, bias, scale, clamp, out, false);
}

void setTevAlphaOp(u32 stage, TevOp op, TevBias bias, TevScale scale, bool clamp, TevReg out)
{
    recorderSetOp(stage, op, bias, scale, clamp, out, true);
}

void setTevOp(u32 stage, TevPreset preset)
{
    if (!recorderCheck(stage < MAX_TEV_STAGES && preset <= Tev_PassColor, "stage preset"))
        return;
    // With the usual stage equation d + a * (1 - c) + b * c, Tev_Modulate gives texture times
    // raster colour, Tev_Decal mixes raster and texture by the texture's alpha, and Tev_Replace
    // passes the texture through d alone. Tev_PassColor takes the default branch and passes the
    // raster colour.
    switch (preset)
    {
    case Tev_Modulate:
        setTevColorIn(stage, CC_Zero, CC_TexC, CC_RasC, CC_Zero);
        setTevAlphaIn(stage, CA_Zero, CA_TexA, CA_RasA, CA_Zero);
        break;
    case Tev_Decal:
        setTevColorIn(stage, CC_RasC, CC_TexC, CC_TexA, CC_Zero);
        setTevAlphaIn(stage, CA_Zero, CA_Zero, CA_Zero, CA_RasA);
        break;
    case Tev_Blend:
        setTevColorIn(stage, CC_RasC, CC_One, CC_TexC, CC_Zero);
        setTevAlphaIn(stage, CA_Zero, CA_TexA, CA_RasA, CA_Zero);
        break;
    case Tev_Replace:
        setTevColorIn(stage, CC_Zero, CC_Zero, CC_Zero, CC_TexC);
        setTevAlphaIn(stage, CA_Zero, CA_Zero, CA_Zero, CA_TexA);
        break;
    default:
        setTevColorIn(stage, CC_Zero, CC_Zero, CC_Zero, CC_RasC);
        setTevAlphaIn(stage, CA_Zero, CA_Zero, CA_Zero, CA_RasA);
        break;
    }
    // A preset also resets both operations, so settings made earlier for this stage by
    // setTevColorOp or setTevAlphaOp are lost. Call those after the preset.
    recorderSetOp(stage, TevOp_Add, Bias_Zero, Scale_1, true, Reg_Prev, false);
    recorderSetOp(stage, TevOp_Add, Bias_Zero, Scale_1, true, Reg_Prev, true);
}

void setTevColor(TevReg reg, u32 rgba)
{
    if (!recorderCheck(reg <= Reg_2, "colour register"))
        return;
    s16* r = changedState().tevRegs[reg];
    // Each component becomes 0 to 255 here; negative or larger register values need
    // setTevColorS10.
    r[0] = s16(rgba >> 24);
    r[1] = s16((rgba >> 16) & 0xFF);
    r[2] = s16((rgba >> 8) & 0xFF);
    r[3] = s16(rgba & 0xFF);
}

void setTevColorS10(TevReg reg, s16 r, s16 g, s16 b, s16 a)
{
    if (!recorderCheck(reg <= Reg_2, "colour register"))
        return;
    s16* v = changedState().tevRegs[reg];
    const s16 in[4] = {r, g, b, a};
    // Limits to the signed 10-bit range and one bit more, -1024 to 1023: 2000 becomes 1023 and
    // -1500 becomes -1024, without a misuse report.
    for (u32 i = 0; i < 4; ++i)
        v[i] = in[i] < -1024 ? s16(-1024) : (in[i] > 1023 ? s16(1023) : in[i]);
}

void setTevKonstColor(u32 konst, u32 rgba)
{
    if (recorderCheck(konst < 4, "konst colour"))
        changedState().konst[konst] = rgba;
}

void setTevKonstColorSel(u32 stage, KonstSel sel)
{
    if (recorderCheck(stage < MAX_TEV_STAGES && sel <= KSel_K3_A, "konst colour selection"))
        changedState().stages[stage].konstColor = sel;
}

void setTevKonstAlphaSel(u32 stage, KonstSel sel)
{
    // KSel_K0 to KSel_K3 are accepted for the colour half only; the alpha half refuses them.
    if (recorderCheck(stage < MAX_TEV_STAGES && sel <= KSel_K3_A && (sel < KSel_K0 || sel > KSel_K3), "konst alpha selection"))
        changedState().stages[stage].konstAlpha = sel;
}

void setTevSwapMode(u32 stage, u32 rasTable, u32 texTable)
{
    // Only the numbers of the tables are stored in the stage, so a later setTevSwapTable changes
    // every stage that names that table.
    if (!recorderCheck(stage < MAX_TEV_STAGES && rasTable < 4 && texTable < 4, "swap mode"))
        return;
    TevStageState& s = changedState().stages[stage];
    s.rasSwap = rasTable;
    s.texSwap = texTable;
}

void setTevSwapTable(u32 table, SwapChannel r, SwapChannel g, SwapChannel b, SwapChannel a)
{
    if (!recorderCheck(table < 4 && r <= Ch_Alpha && g <= Ch_Alpha && b <= Ch_Alpha && a <= Ch_Alpha, "swap table"))
        return;
    u8* t = changedState().swapTables[table];
    t[0] = u8(r);
    t[1] = u8(g);
    t[2] = u8(b);
    t[3] = u8(a);
}

void setIndStageCount(u32 count)
{
    // There is at most one indirect stage, so its coordinate, map and matrix are single values in
    // the state, and setTevIndirect switches each stage separately.
    if (recorderCheck(count <= 1, "indirect stage count"))
        changedState().indStageCount = count;
}

void setIndTexOrder(u32 coord, u32 map)
{
    if (!recorderCheck(coord < MAX_TEX_COORDS && map < MAX_TEX_MAPS, "indirect order"))
        return;
    State& st = changedState();
    st.indCoord = coord;
    st.indMap = map;
}

void setIndTexMatrix(const f32 matrix[2][3], s32 scaleExp)
{
    if (!recorderCheck(matrix != nullptr && scaleExp >= -17 && scaleExp <= 46, "indirect matrix"))
        return;
    State& st = changedState();
    std::memcpy(st.indMatrix, matrix, sizeof(st.indMatrix));
    st.indScaleExp = scaleExp;
}

void setTevIndirect(u32 stage, bool enabled)
{
    if (recorderCheck(stage < MAX_TEV_STAGES, "indirect stage"))
        changedState().stages[stage].indirect = enabled;
}

// ---------------------------------------------------------------- pixels
void setZMode(bool compare, Compare func, bool update)
{
    if (!recorderCheck(func <= Compare_Always, "depth function"))
        return;
    State& st = changedState();
    st.zCompare = compare;
    st.zFunc = func;
    st.zUpdate = update;
}

void setZCompareBeforeTexture(bool before) { changedState().zBeforeTexture = before; }

void setAlphaCompare(Compare comp0, u8 ref0, AlphaOp op, Compare comp1, u8 ref1)
{
    if (!recorderCheck(comp0 <= Compare_Always && comp1 <= Compare_Always && op <= AlphaOp_Xnor, "alpha compare"))
        return;
    State& st = changedState();
    // Index 0 holds the first comparison with its reference and index 1 the second; the arguments
    // come with the operation between the two pairs.
    st.alphaComp[0] = comp0;
    st.alphaComp[1] = comp1;
    st.alphaRef[0] = ref0;
    st.alphaRef[1] = ref1;
    st.alphaOp = op;
}

void setBlendMode(BlendMode mode, BlendFactor src, BlendFactor dst, LogicOp op)
{
    if (!recorderCheck(mode <= Blend_Subtract && src <= Factor_InvDstAlpha && dst <= Factor_InvDstAlpha && op <= Logic_Xor, "blend mode"))
        return;
    State& st = changedState();
    st.blendMode = mode;
    st.blendSrc = src;
    st.blendDst = dst;
    st.logicOp = op;
}

void setColorUpdate(bool enabled) { changedState().colorUpdate = enabled; }
void setAlphaUpdate(bool enabled) { changedState().alphaUpdate = enabled; }

} // namespace gx
