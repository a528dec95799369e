#pragma once

#include "core/AdaptersInterfaces/QAN_LANGUAGE.h"
#include "core/Color.h"
#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"
#include "engine/actors/ActorRef.h"
#include "engine/display/FontEffect.h"
#include "engine/display/FontText.h"

namespace QAN
{

class Actor;
class ActorSpawner;
class CSerializerObject;
class FontTemplate;
class ObjectRef;
class ResourceContainer;
class Scene;
class View;

enum FONT_ALIGNMENT : s32
{
    FONT_ALIGN_NONE = -1,
    FONT_ALIGN_LEFT = 0,
    FONT_ALIGN_CENTER = 1,
    FONT_ALIGN_RIGHT = 2,
    // Laid out like left.
    FONT_ALIGN_JUSTIFY = 3,
    FONT_ALIGN_TOP = 0,
    FONT_ALIGN_MIDDLE = 1,
    FONT_ALIGN_BOTTOM = 2,
};

// Which point of the area lies at the area's position.
enum TEXT_AREA_ANCHOR : s32
{
    AREA_ANCHOR_NONE = -1,
    AREA_ANCHOR_TOP_LEFT = 0,
    AREA_ANCHOR_MIDDLE_CENTER = 1,
    AREA_ANCHOR_MIDDLE_LEFT = 2,
    AREA_ANCHOR_MIDDLE_RIGHT = 3,
    AREA_ANCHOR_TOP_CENTER = 4,
    AREA_ANCHOR_TOP_RIGHT = 5,
    AREA_ANCHOR_BOTTOM_CENTER = 6,
    AREA_ANCHOR_BOTTOM_LEFT = 7,
    AREA_ANCHOR_BOTTOM_RIGHT = 8,
};

enum TEXT_AUTOSCROLL_TYPE : s32
{
    TEXT_AUTOSCROLL_NONE = -1,
    TEXT_AUTOSCROLL_LOOPING = 0,
    TEXT_AUTOSCROLL_LOOPING_ALWAYS = 1,
    TEXT_AUTOSCROLL_ROUND_TRIP = 2,
};

// The engine's text box: a string with inline markup, parsed into blocks
// (words, inline actors, style changes), laid out in lines inside an area,
// grouped into text runs and placed in the world through the area's anchor,
// pivot, scale, rotation and position. Setters only raise dirty flags;
// the owner calls Update once a frame and Draw from its drawing hook.
//
// Markup is honoured only in trusted text (cooked data, localised lines):
// text a player typed or that came over the network is set as plain text,
// where '[' is an ordinary character and nothing is spawned.
class FontTextArea
{
public:
    using Matrix44 = SIMDSoftware::simd::Matrix44;

    enum TEXT_BLOCK_TYPE : s32
    {
        TEXT_BLOCK_NONE = -1,
        TEXT_BLOCK_WORD = 0,
        TEXT_BLOCK_ICON = 1,
        TEXT_BLOCK_ACTOR = 2,
    };

    // Flag bit 0 of a block: a line may break after it.
    static constexpr u32 BlockFlag_Breakable = 0x1;

    struct FontTextBlock
    {
        TEXT_BLOCK_TYPE m_type = TEXT_BLOCK_NONE;
        String8 m_text;
        s32 m_index = -1;
        bbool m_isButton = 0;
        u32 m_actorIndex = u32(-1);
        Vec2d m_offset = Vec2d(0.0f, 0.0f);
        Vec2d m_position = Vec2d(0.0f, 0.0f);
        Vec2d m_bound = Vec2d(0.0f, 0.0f);
        Vec2d m_scale = Vec2d(1.0f, 1.0f);
        s32 m_line = -1;
        bbool m_isEOL = 0;
        Color m_color;
        f32 m_size = -1.0f;
        s32 m_effectIndex = -1;
        s32 m_marker = -1;
        u32 m_spriteIndex = u32(-1);
        u32 m_flags = 0;
    };

    // One inline actor: its box relative to its own position and its
    // initial scale, both in reference-resolution units once measured.
    struct BlockActorData
    {
        ActorRef m_ref;
        AABB m_aabb;
        Vec2d m_scale = Vec2d(1.0f, 1.0f);
        bbool m_ready = 0;
        f32 m_fontSizeBase = 0.0f;
    };

    // One font per language group, chosen when a style loads.
    struct FontSet
    {
        QAN_DECLARE_SERIALIZE()
        static const char* getObjName() { return "FontTextArea.FontSet"; }
        // The path for `language`, or m_default when that language has no
        // font of its own.
        const Path& getFontPath(QAN_LANGUAGE language) const;

        Path m_default;
        Path m_japanese;
        Path m_korean;
        Path m_tradChinese;
        Path m_simpleChinese;
        Path m_russian;
    };

    // How a text area looks, cooked in the templates of text components.
    struct Style
    {
        QAN_DECLARE_SERIALIZE()
        static const char* getObjName() { return "FontTextArea.Style"; }
        // Requests the font of the current language (else the single path);
        // the owning template calls it when its resources are loaded.
        void onLoaded(ResourceContainer* container);
        // Gives the font back.
        void onUnLoaded(ResourceContainer* container);

        const FontTemplate* m_fontTemplate = nullptr;
        Path m_fontPath;
        FontSet m_fontSet;
        f32 m_fontSize = -1.0f;
        f32 m_fontSizeMin = -1.0f;
        Color m_color = Color::white();
        Color m_progressiveColor = Color::white();
        GFX_BLENDMODE m_BlendMode = GFX_BLEND_ALPHA;
        FONT_ALIGNMENT m_hAlignment = FONT_ALIGN_LEFT;
        FONT_ALIGNMENT m_vAlignment = FONT_ALIGN_TOP;
        TEXT_AREA_ANCHOR m_anchor = AREA_ANCHOR_TOP_LEFT;
        Color m_shadowColor = Color::black();
        Vec2d m_shadowOffset = Vec2d(0.0f, 0.0f);
        f32 m_lineSpacing = 0.0f;
        f32 m_paragraphSpacing = 0.0f;
        bbool m_useGradient = 0;
        f32 m_gradientSize = 1.0f;
        Color m_gradientColor = Color::black();

    private:
        // The path the font was requested with, so the release names it.
        Path m_loadedPath;
    };

    FontTextArea();
    // A copy takes the settings and the text, never the parse: it starts
    // with no blocks, runs, effects, spawners or inline actors and parses
    // its text again at its next update.
    FontTextArea(const FontTextArea& other);
    FontTextArea& operator=(const FontTextArea& other);
    ~FontTextArea();

    // ---- text
    // Trusted text (cooked or localised) with markup; `isPlainText` for text
    // from a player or the network, shown exactly as it is.
    void setText(const String8& text, bool isPlainText = false);
    const String8& getText() const { return m_text; }
    bool getIsPlainText() const { return m_isPlainText; }
    void insertTextValue(const String8& name, s32 value);
    void insertTextValue(const String8& name, const String8& value);
    void setIsPassword(bool isPassword) { m_isPassword = isPassword; }
    void setFont(const FontTemplate* font);
    const FontTemplate* getFont() const { return m_font; }
    void setStyle(const Style& style);
    void clear();

    // ---- properties (each raises its dirty flag only on a change)
    void setSize(f32 size);
    f32 getSize() const { return m_size; }
    void setArea(const Vec2d& area);
    const Vec2d& getArea() const { return m_area; }
    void setHAlignment(FONT_ALIGNMENT alignment);
    void setVAlignment(FONT_ALIGNMENT alignment);
    void setAnchor(TEXT_AREA_ANCHOR anchor);
    void setScene(Scene* scene);
    void setParent(Actor* parent);
    void setLinesMaxCount(u32 count);
    void setUseLinesMaxCount(bool use);
    void setAddDots(bool addDots);
    void setSizeMin(f32 size);
    void setSizeMinReached(bool reached);
    void setAdapteSize(bool adapte);
    void setLineSpacing(f32 spacing);
    void setMaxWidth(f32 width);
    // Characters from `min` to `max` (0: no upper bound) all take the
    // advance of `size` (0: none), so changing digits keep their places.
    void setFixedAdvance(char size, char min, char max);
    void setLocalScale(const Vec2d& scale);
    void setLocalAngle(f32 angle);
    void setPosition(const Vec3d& position);
    void setPosition(const Vec2d& position);
    void setColor(const Color& color) { m_color = color; }
    void setProgressiveColor(const Color& color) { m_progressiveColor = color; }
    void setShadowOffset(const Vec2d& offset) { m_shadowOffset = offset; }
    void setShadowColor(const Color& color) { m_shadowColor = color; }
    void setIs2D(bool is2D) { m_is2D = is2D; }
    void setDisplayedCharCount(s32 count);
    void setAlpha(f32 alpha) { m_alpha = alpha; }
    void setViewMask(u32 mask) { m_viewMask = mask; }
    // Inline actors are enabled exactly while the area is both visible and
    // active.
    void setIsVisible(bool visible);
    void setIsActive(bool active);
    bool getIsVisible() const { return m_isVisible; }
    bool getIsActive() const { return m_isActive; }

    // ---- horizontal scrolling (no dirty flag unless noted)
    void setScrollType(TEXT_AUTOSCROLL_TYPE type) { m_scrollType = type; }
    TEXT_AUTOSCROLL_TYPE getScrollType() const { return m_scrollType; }
    // After one complete pass the scroll type becomes none.
    void setScrollOnce(bool once) { m_scrollOnce = once; }
    void setScrollOffset(f32 offset) { m_scrollXOffset = offset; }
    void setAutoScrollXSpeed(f32 speed) { m_scrollXSpeed = speed; }
    void setAutoScrollXWaitTime(f32 time) { m_scrollXWaitTime = time; }
    void setScrollFontEffectName(const String8& name) { m_scrollFontEffectName = name; }
    // Vertical scrolling by pixels; moves m_scrollStartLine.
    void setScrollPx(f32 px);
    // Appends an active effect of the preset (nothing for null) acting on
    // the runs whose marker set holds `requiredMarker` and not
    // `excludedMarker` (0xFFFF: no condition).
    void addFontEffect(const FontEffect_Template* preset, u32 requiredMarker, u32 excludedMarker);

    // ---- queries
    f32 getMaxWidth() const { return m_maxWidth; }
    f32 getUpdateDate() const { return m_updateDate; }
    bool getIsUpdated() const { return !m_needParsing && !m_needUpdate && !m_needAlign; }
    FontText* getFontTextAt(u32 index);
    u32 getFontTextCount() const { return m_fontTexts.size(); }
    // Heights summed and widest width of the lines [first, first + count);
    // a negative count or one past the lines means up to the last line,
    // never beyond m_linesMaxCount when that limit is on.
    f32 getTextHeight(s32 first, s32 count) const;
    f32 getTextWidth(s32 first, s32 count) const;
    // The area's size with its free sides taken from the first `lineCount`
    // lines of text (all of them when negative).
    Vec2d getTextAreaBound(s32 lineCount = -1) const;
    Vec2d getLocalTopLeftOffset(const Vec2d& bound, const Vec2d& offset, bool invertY) const;
    AABB getAABB() const;
    AABB getLocalAABB() const;
    void computePivotMulMatrixOffset(Matrix44& out, bool withRotation) const;

    // ---- per frame (the owner's update and drawing hook)
    void Update(f32 dt);
    void Draw(const vector<View*>& views, const ObjectRef& owner);

    // ---- pipeline stages, in Update's order
    void computeBlockParsing();
    s32 computeNextBlock(FontTextBlock& block, s32 pos, const String8& text, const FontTextBlock* previous);
    s32 computeTag(String8& content, const String8& tag, const String8& endTag, s32 pos, const String8& text);
    void computeBlockSize();
    void computeBlockActor();
    void computeBlockLine();
    void computeBlockAlignment();
    void computeBlockText();
    void computeTransform();
    void computeFontEffectChain();
    void computeScroll();
    void updateScroll(f32 dt);
    void computeDisplayAreaLines();
    // Inline actors: the index of a record in m_spawnedActors, or -1.
    s32 createActor(const Path& path, f32 fontSizeBase);
    // True once every inline actor has loaded and was measured; until then
    // they are held hidden at the area's position.
    bool areActorsReady();
    void computeTransformActors();
    void clearActors();
    void clearParsedActors();
    void clearSpawnedActors();

    // Tags of the markup.
    static const String8 endTagDelimiter;
    static const String8 actorTag;
    static const String8 spriteTag;
    static const String8 iconTag;
    static const String8 colorTag;
    static const String8 sizeAbsoluteTag;
    static const String8 sizeRelativeTag;
    static const String8 effectTag;
    static const String8 markTag;
    static const String8 rubyTag;
    static const String8 keyTag;
    // Values of the "[key:" tag, shared by every area; nothing fills it.
    static map<String8, String8> m_replaceMap;

    f32 m_sizeMin = -1.0f;
    u32 m_linesMaxCount = 20;
    String8 m_text;
    const FontTemplate* m_font = nullptr;
    f32 m_size = -1.0f;
    Color m_color = Color::white();
    Color m_progressiveColor = Color::white();
    GFX_BLENDMODE m_BlendMode = GFX_BLEND_ALPHA;
    f32 m_alpha = 1.0f;
    FONT_ALIGNMENT m_hAlignment = FONT_ALIGN_LEFT;
    FONT_ALIGNMENT m_vAlignment = FONT_ALIGN_TOP;
    char m_constAdvanceChar_Size = 0;
    char m_constAdvanceChar_Min = 0;
    char m_constAdvanceChar_Max = 0;
    Vec2d m_shadowOffset = Vec2d(0.0f, 0.0f);
    Color m_shadowColor = Color::black();
    f32 m_lineSpacing = 0.0f;
    f32 m_paragraphSpacing = 0.0f;
    f32 m_gradientSize = 1.0f;
    Color m_gradientColor = Color::black();
    s32 m_displayedCharCount = -1;
    Scene* m_scene = nullptr;
    Actor* m_parent = nullptr;
    u32 m_viewMask = 0xFFFFFFFFu;
    Vec3d m_position = Vec3d(0.0f, 0.0f, 0.0f);
    Vec2d m_localPivot = Vec2d(0.0f, 0.0f);
    Vec2d m_localScale = Vec2d(1.0f, 1.0f);
    f32 m_localAngle = 0.0f;
    Vec2d m_area = Vec2d(-1.0f, -1.0f);
    TEXT_AREA_ANCHOR m_anchor = AREA_ANCHOR_TOP_LEFT;
    vector<FontTextBlock> m_textBlocks;
    vector<Vec2d> m_linesBounds;
    s32 m_linesCount = -1;
    s32 m_scrollStartLine = -1;
    s32 m_scrollLineCount = 0;
    f32 m_scrollDelta = 0.0f;
    f32 m_scrollDrawOffset = 0.0f;
    f32 m_maxWidth = -1.0f;
    f32 m_scrollXSize = 0.0f;
    f32 m_scrollXOffset = 0.0f;
    f32 m_scrollXTime = 0.0f;
    f32 m_scrollXSpeed = 1.0f;
    f32 m_scrollXWaitTime = 0.0f;
    vector<ActorSpawner*> m_actorsSpawner;
    vector<BlockActorData> m_spawnedActors;
    vector<ActorRef> m_parsedActors;
    vector<FontText> m_fontTexts;
    vector<FontEffect> m_fontEffects;
    vector<FontEffect> m_dynamicFontEffects;
    vector<FontEffectChain> m_fontEffectChain;
    TEXT_AUTOSCROLL_TYPE m_scrollType = TEXT_AUTOSCROLL_NONE;
    f32 m_updateDate = 0.0f;
    f32 m_parsingDate = 0.0f;
    String8 m_workingTagPath;
    String8 m_scrollFontEffectName;

    // The fifteen flags, one bool each on the host.
    bool m_sizeMinReached = false;
    bool m_adapteSize = false;
    bool m_addDots = false;
    bool m_useLinesMaxCount = false;
    bool m_isPassword = false;
    bool m_useGradient = false;
    bool m_is2D = false;
    bool m_isVisible = true;
    bool m_isActive = true;
    bool m_hasScrollFontEffect = false;
    bool m_needParsing = false;
    bool m_needUpdate = false;
    bool m_needAlign = false;
    bool m_needTransform = false;
    bool m_scrollOnce = false;
    // Markup off: the text came from a player or the network.
    bool m_isPlainText = false;

    // The depth the area draws at for its owner: the owner's z, or just in
    // front of the widget group the owner or one of its bind parents
    // carries.
    static f32 computeDrawDepth(const Actor* owner);
    // True when the path names an actor file inside the data roots: the
    // only paths inline actor tags may spawn.
    static bool isSpawnablePath(const Path& path);
    // Class CRC of the game's widget group component; the engine knows it
    // only by name.
    static u32 widgetGroupClassCRC();

    // Reads or writes a 32-bit enumerator of text data; a value read outside
    // [lowest, highest] is refused (the text code switches on these values).
    template <typename E>
    static void serializeEnumInRange(CSerializerObject* serializer, E& value, s32 lowest, s32 highest,
                                     const char* what)
    {
        s32 v = s32(value);
        serializeS32InRange(serializer, v, lowest, highest, what);
        value = E(v);
    }
    static void serializeS32InRange(CSerializerObject* serializer, s32& value, s32 lowest, s32 highest,
                                    const char* what);

private:
    void copySettings(const FontTextArea& other);
    // Unhooks every run from its effect chain and drops the links, before
    // the effect vectors change.
    void dropEffectChains();
    // A spawner's ready callback: the placed actor records the file it came
    // from.
    static void onInlineActorPlaced(void* spawner, Actor* actor);
    // Sets the enabled state of every inline actor.
    void enableActors(bool enable);
    // One past the last line of a range query (see getTextHeight).
    s32 getLinesEnd(s32 first, s32 count) const;
    // The area's size as drawn: the font's own when m_size is negative.
    f32 getEffectiveSize() const;
};

} // namespace QAN
