#pragma once

#include "core/Types.h"

namespace QAN
{

// The on-screen counter of the mojo wallet. The module manager forwards the
// menus' requests to the one registered counter. This form keeps the
// counter's amounts and the animations asked of it; its widget group, text
// labels and tape come with the menu widgets.
class QK_UIWidgetGroupMenu_Mojo
{
public:
    enum eMojoAnim : s32
    {
        MojoAnim_GainOn = 0,
        MojoAnim_GainOff = 1,
        MojoAnim_Lose = 2,
        MojoAnim_NotEnough = 3,
        MojoAnim_Bonus = 4,
        MojoAnim_Count = 5,
    };

    virtual ~QK_UIWidgetGroupMenu_Mojo() = default;

    // The UI tape label an animation plays; empty for other values.
    static const char* getAnimLabel(eMojoAnim anim);

    // Showing while hidden starts from the wallet's amount at the last song
    // start; hiding asks for the close. Other combinations do nothing.
    virtual void show(int show, int autoClose);
    // The shown amount becomes the wallet's.
    virtual void setCurrentMojoAmount();
    // Counting up to the wallet's amount starts.
    virtual void increaseMojoValue();
    // The spending animation, then the new amount at once.
    virtual void decreaseMojoValue();
    virtual void playMojoAnim(eMojoAnim anim);
    // Nothing plays in this form: always false.
    virtual bool animIsPlaying(eMojoAnim anim) const;
    // The shown amount is the wallet's.
    virtual bool isMojoOver() const;

    // The label of the latest animation asked for, null before any.
    const char* getLastAnimLabel() const { return m_lastAnimLabel; }

    int m_startAnim = 0;
    int m_currentMojoAmount = 0;
    int m_stopDisplay = 0;
    int m_autoClose = 0;
    int m_displayed = 0;

private:
    const char* m_lastAnimLabel = nullptr;
};

} // namespace QAN
