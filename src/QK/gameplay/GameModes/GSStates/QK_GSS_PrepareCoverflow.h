#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

class QK_UIPage_CVF_Base;

// The "Prepare" step of a carousel screen: builds the page's cover pool,
// waits until every pooled cover is loaded, then builds the carousel once.
class QK_GSS_PrepareCoverflow : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_PrepareCoverflow"); }
    // Failure when the screen is not a page screen or its page no carousel.
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue cancel() override;

    // The carousel page of the state's screen, or null.
    static QK_UIPage_CVF_Base* carouselOf(const QK_GSState& state);
};

// The "Unprepare" step: releases the carousel if it was built.
class QK_GSS_UnprepareCoverflow : public QK_GSState
{
public:
    // The trailing blank is part of the name the screen's logs and digests
    // know this state by.
    String8 getName() const override { return String8("QK_GSS_UnprepareCoverflow "); }
    EGSState_ReturnValue process(f32 dt) override;
};

} // namespace QAN
