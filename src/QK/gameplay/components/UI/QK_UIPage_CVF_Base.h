#pragma once

#include "QK/gameplay/Managers/UI/ECoverType.h"
#include "QK/gameplay/components/UI/QK_UIAnchor.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"

namespace QAN
{

class Actor;
class QK_UIWidgetGroupMenu_Cover;

// One entry of a carousel's ring: what kind of cover and which item of the
// page's own lists it shows (-1: none).
struct QK_CoverDescriptor
{
    ECoverType m_coverType = CVF_COVERTYPE_NONE;
    s32 m_coverId = -1;
    bool operator==(const QK_CoverDescriptor& other) const
    {
        return m_coverType == other.m_coverType && m_coverId == other.m_coverId;
    }
    bool isValid() const { return m_coverType != CVF_COVERTYPE_NONE; }
};

// One of the fifteen carousel slots.
struct QK_WidgetCover
{
    Actor* m_widgetActor = nullptr;
    EAnchorID m_anchor = UI_ANCHOR_CVF_POOL;
};

// The first slot of each group of three.
enum ECarouselPos : u32
{
    CVF_CAROUSEL_GROUP_FARLEFT = 0,
    CVF_CAROUSEL_GROUP_MIDDLELEFT = 3,
    CVF_CAROUSEL_GROUP_CENTER = 6,
    CVF_CAROUSEL_GROUP_MIDDLERIGHT = 9,
    CVF_CAROUSEL_GROUP_FARRIGHT = 12,
};

enum ECarouselScrollMode : u32
{
    CVF_SCROLL_STANDARD = 0,
    CVF_SCROLL_FAST = 1,
};

enum ECarouselDirection : u32
{
    CVF_DIRECTION_LEFT = 0,
    CVF_DIRECTION_RIGHT = 1,
};

enum ESwipDirection : u32
{
    CVF_SWIPE_NONE = 0,
    CVF_SWIPE_LEFT = 1,
    CVF_SWIPE_RIGHT = 2,
};

// The carousel page: a ring of cover descriptors shown through fifteen slots
// on named anchors, three of which (the centre group) can be chosen. It
// scrolls a group of three per step with a tape, shifting the covers when the
// tape stops, keeps a pool of pre-built cover actors per type, moves the
// highlight and the D-pad focus between covers, steps fast while a direction
// is held, and drives the arrows. What a cover shows is the derived page's.
class QK_UIPage_CVF_Base : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_CVF_Base, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_slotCount = 15;
    static constexpr u32 s_centerSlot = 7;
    // Held seconds before the fast scroll starts, then seconds per step.
    static constexpr f32 s_fastScrollDelay = 0.8f;
    static constexpr f32 s_fastScrollStep = 0.1f;
    static constexpr u32 s_dpadLeftHold = 0xC8CF6A5Au;
    static constexpr u32 s_dpadRightHold = 0x560D3DA4u;
    static constexpr u32 s_buttonL = 0x6AD244B6u;
    static constexpr u32 s_buttonR = 0x5881A7B9u;

    QK_UIPage_CVF_Base();
    ~QK_UIPage_CVF_Base() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void Update(f32 dt) override;
    bool dispatchInput(QK_PlayerId player, const StringID& action, PadType padType) override;
    void onEnterBegin() override;
    void onEnterEnd() override;
    void onExitBegin() override;
    void onExitEnd() override;
    // The page's onButtonOver / onButtonOut: the button joins the list once.
    void onButtonCursorIn(const Actor* button, u32 player) override;
    void onButtonCursorOut(const Actor* button, u32 player) override;
    bool onButtonChange(const Actor* button, u32 player) override;
    void onStop(const void* player) override;
    void initCurrentFocusedWidget() override;
    void DPadGoRight() override;
    void DPadGoLeft() override;

    s32 getEnteringCover() const { return m_enteringCover; }
    virtual void setEnteringCover(s32 cover) { m_enteringCover = cover; }
    virtual void prepareCoverflow();
    virtual void unprepareCoverflow();
    virtual void prepareCoverPool();
    virtual void buildPool() {}
    virtual void prepareMenuAssets() {}
    virtual void enableArrowNavigation(int enable);
    virtual void checkArrowAvailability();
    virtual void addCoverDesc(const QK_CoverDescriptor& desc) { m_coverList.push_back(desc); }
    virtual void buildCoverList(int /*param*/) {}
    virtual void initEnteringCover();
    virtual void initCarousel();
    virtual void initCoverPool();
    virtual void requestLeft(ECarouselScrollMode mode);
    virtual void requestRight(ECarouselScrollMode mode);
    virtual void goLeft(u32 count);
    // Fills the slots a shift left empty from the pool, nearest the centre first.
    void fillEmptySlots();
    virtual void goRight(u32 count);
    virtual void prepareGroup(ECarouselPos /*group*/) {}
    virtual void unPrepareGroup(ECarouselPos /*group*/) {}
    virtual void prepareExpand(ECarouselPos /*group*/) {}
    virtual void unprepareExpand(ECarouselPos /*group*/) {}
    virtual void setUp(u32 center);
    // Gives every slot the cover of its ring entry around `center`, from the
    // far left to the far right.
    virtual void placeCovers(u32 center);
    virtual Actor* getCoverFromPool(ECoverType type);
    virtual void updateCoverActorsPosition();
    virtual void updateCoverWidgetState(u32 slot);
    virtual void assignCoverToWidget(const QK_CoverDescriptor& desc, u32 slot);
    virtual void setCoverSpecificData(const QK_CoverDescriptor& /*desc*/, Actor* /*actor*/) {}
    virtual void cleanCoverSpecificData(u32 /*slot*/) {}
    virtual void updateCoversData(ECoverType /*type*/) {}
    virtual void initializeCurrentHighlighted();
    virtual Actor* getDefaultHighlighted();
    virtual void updateCurrentHighlighted(ECarouselDirection direction);
    virtual void updateCurrentHighlighted(ECarouselPos group, s32 index);
    virtual void checkFastScroll(QK_PlayerId player, const StringID& action);
    // Back to no fast scroll, with no time counted toward the next.
    void stopFastScroll();
    virtual void checkLRButtons(QK_PlayerId player, const StringID& action);

    // The help lines of a carousel, asked again when the input priority
    // changed or `delayPrior` is set; under the D-pad they wait for the
    // pointer to come back (`delayPrior` stays set).
    static void updateCarouselHelp(u32& currentPrior, int& delayPrior, u32 validateId, u32 navigateId, u32 remoteId);
    // Shows the remote's and the main help widgets and words them at once.
    static void enterCarouselHelp(u32& currentPrior, int& delayPrior, u32 validateId, u32 navigateId, u32 remoteId);
    void fillPool(ECoverType type, u32 count);
    bool isPoolReady() const;
    QK_CoverDescriptor getRelativeCoverDesc(u32 center, s32 offset) const;
    s32 getRelativeCoverDescIdx(u32 center, s32 offset) const;
    s32 findCoverDesc(ECoverType type, s32 id) const;
    // Index 0..2 of the actor inside the centre group, -1 elsewhere.
    s32 getCoverId(const Actor* actor) const;
    void discardCoverWidget(u32 slot);
    void enableGroup(ECarouselPos group, int enable);
    static bool isInGroup(u32 slot, ECarouselPos group) { return slot >= u32(group) && slot < u32(group) + 3; }
    Actor* getAnchor(EAnchorID id) const;
    void snapToAnchor(Actor* actor, EAnchorID id);
    void setPosition(Actor* actor, EAnchorID id);
    void initAnchors();
    void bindPoolActors();
    void setUpTapes();
    void formatCoverName(String8& name, ECoverType type) const;
    u32 getNbCoverInPool(ECoverType type) const;
    bool isCursorOnArrow() const;
    // Drops, in one pass, every button whose widget is no longer focused,
    // highlighted or selected; true when three or more remain.
    bool checkButtonsOverStillValid();
    void assignAnchor(u32 slot);
    // The cover component of a slot's actor, or null.
    QK_UIWidgetGroupMenu_Cover* getSlotCover(u32 slot) const;
    static QK_UIWidgetGroupMenu_Cover* coverOf(const Actor* actor);

    vector<Actor*> m_coverPool;
    vector<QK_WidgetCover> m_actorsCarousel;
    vector<QK_UIAnchor*> m_anchors;
    u32 m_currentCenter = 0;
    vector<QK_CoverDescriptor> m_coverList;
    Actor* m_currentHighlightedCover = nullptr;
    vector<const Actor*> m_buttonsOver;
    s32 m_enteringCover = -1;
    s32 m_lastCoverHighlighted = -1;
    TapePlayer* m_scrollTapePlayer = nullptr;
    int m_triggeredPrepare = 0;
    int m_triggeredPoolPrepare = 0;
    int m_swiping = 0;
    Vec2d m_swipingInitPos = Vec2d(0.0f, 0.0f);
    ESwipDirection m_lastSwipeDirection = CVF_SWIPE_NONE;
    int m_fastScrollActivated = 0;
    int m_fastScrollRequested = 0;
    f32 m_fastScrollTimer = 0.0f;
    // A hold action arrived since the last update.
    int m_fastScrollHeld = 0;
    int m_hasCheckArrowAvailability = 1;

private:
    // The shift and the new focus once a scroll's tape stopped (at once for
    // a page without that tape).
    void finishScroll(const String8& tapeName);
    void startScroll(bool right, ECarouselScrollMode mode);
    // First slot of the centre group, by `order` of indices, whose cover is
    // enabled; becomes the grid's focus.
    void focusCenterFrom(const s32* order, u32 count);
};

class QK_UIPage_CVF_Base_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_CVF_Base_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_CVF_Base::GetClassCRCStatic(); }
};

} // namespace QAN
