/*
 * Declares four menu pages around a recorded clip and the states behind two of them. The pages
 * make their state and fill the enter, prepare and leave chains. The effect page's state builds on
 * the recap's, from which it takes song playback and popup handling, and it trades one payload
 * type with the chooser in both directions.
 */
#pragma once

#include "QK/gameplay/GameModes/GameMode_Autodance/QK_GS_Recap_Autodance.h"

namespace QAN
{

class StringID;
class TRCMessage_Base;

enum EditAutodanceTypes : s32
{
    EAD_FXT_NONE = 0,
    EAD_FXT_FRAMES = 1,
    EAD_FXT_EFFECTS = 2,
};

// What the clip's frame and effect chooser hands over: which list it shows
// and the entry chosen.
struct QK_AutodanceFX_Edit_EventData
{
    EditAutodanceTypes m_type = EAD_FXT_NONE;
    // Read for EAD_FXT_EFFECTS only; 0 stands for no effect.
    s32 m_fxType = 0;
    // The frame for EAD_FXT_FRAMES. For effects the page sends the map here, or nothing when the
    // type is 0, and reads the answer from m_selectedMap.
    String8 m_selectedEffect;
    String8 m_selectedMap;
};

// The clip's frame and effect: chosen in popups, kept or reverted when the
// player goes back.
class QK_GS_AutodanceFX : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_AutodanceFX, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_AutodanceFX();
    QK_GSState* makePageState() override;
    void addEnterStates() override;
};

// The chooser page shown in the popup.
class QK_GS_AutodanceFX_Edit : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_AutodanceFX_Edit, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_AutodanceFX_Edit();
    QK_GSState* makePageState() override;
    void addPrepareStates() override;
    void addEnterStates() override;
    void addUnprepareStates() override;
};

// Has no state of its own: it keeps the base page's and only silences the music on entry.
class QK_GS_Autodance_Upsell : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Autodance_Upsell, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Autodance_Upsell();
    void addEnterStates() override;
};

class QK_GS_Autodance_Save : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Autodance_Save, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Autodance_Save();
    void addEnterStates() override;
    void addUnprepareStates() override;
};

class QK_GSS_AutodanceFX : public QK_GSS_RecapAutodance
{
public:
    QK_GSS_AutodanceFX() : QK_GSS_RecapAutodance("fxPopUp") {}
    ~QK_GSS_AutodanceFX() override;
    String8 getName() const override { return String8("QK_GSS_AutodanceFX"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;

    // Decides whether going back needs a question. Map and type are compared apart, so either one
    // alone counts as a change.
    bool choiceChanged() const
    {
        return m_selectedFrame != m_prevFrame || m_selectedFXMap != m_prevFXMap || m_selectedFX != m_prevFX;
    }
    void changeFrame(const String8& frame) { m_selectedFrame = frame; }
    void changeEffects(const String8& map, s32 type);
    void revertChoice();
    static void onRevertClosed(const StringID& item, TRCMessage_Base* box, void* state);

    // The choice as init() left it, which revertChoice() restores.
    String8 m_prevFrame;
    String8 m_prevFXMap;
    s32 m_prevFX = 0;
    String8 m_selectedFrame;
    String8 m_selectedFXMap;
    s32 m_selectedFX = 0;
    // Owned: replaced at each popup request, freed in terminate() and the destructor.
    QK_AutodanceFX_Edit_EventData* m_eventData = nullptr;
    int m_gotoPreviousPage = 0;
    // Not owned; set only while the revert question is up.
    TRCMessage_Base* m_revertBox = nullptr;
};

class QK_GSS_AutodanceFX_Edit : public QK_GSS_UpdatePage
{
public:
    String8 getName() const override { return String8("QK_GSS_AutodanceFX_Edit"); }
};

class QK_GSS_Prepare_AutodanceFX : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_Prepare_AutodanceFX"); }
    EGSState_ReturnValue init() override;
};

} // namespace QAN
