#pragma once

#include "engine/trc/TRCMessages.h"

namespace QAN
{

// The console's own kinds of system message box.

// A damaged save: the left button rebuilds the save files.
class TRCMessage_CorruptedSave_WII : public TRCMessage_TwoButton
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TRCMessage_CorruptedSave_WII, TRCMessage_TwoButton)

public:
    explicit TRCMessage_CorruptedSave_WII(ErrorContext context);
    ~TRCMessage_CorruptedSave_WII() override;
    void onLeftButtonAction() override;
};

// Not enough room (blocks or entries) in internal memory: play on without
// saving (left), or leave for the console's data management (right).
class TRCMessage_NoEnoughSpaceOrInode_WII : public TRCMessage_TwoButton
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TRCMessage_NoEnoughSpaceOrInode_WII, TRCMessage_TwoButton)

public:
    explicit TRCMessage_NoEnoughSpaceOrInode_WII(ErrorContext context);
    ~TRCMessage_NoEnoughSpaceOrInode_WII() override;
    void onLeftButtonAction() override;
    void onRightButtonAction() override;

    String8 _workingMessage;
    void* _lastComponentSelected = nullptr;
};

// A controller extension plugged in or out: one button, on its own page,
// closed only by its pre-start condition.
class TRCMessage_ExtensionChange : public TRCMessage_OneButton
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TRCMessage_ExtensionChange, TRCMessage_OneButton)

public:
    TRCMessage_ExtensionChange(const StringID& baseName, ErrorContext context);
    ~TRCMessage_ExtensionChange() override;
    void update(f64 elapsedSeconds) override;
};

} // namespace QAN
