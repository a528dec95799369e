#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// Switches the menu music once the menu music manager has its musics loaded.
class QK_GSS_ChangeMusic : public QK_GSState
{
public:
    enum MenuMusic : u32
    {
        MenuMusic_NoMusic = 0,
        MenuMusic_KinectControl = 1,
        MenuMusic_StartPage = 2,
        MenuMusic_Coverflow = 3,
        MenuMusic_Pause = 4,
        MenuMusic_DancerCard = 5,
        MenuMusic_QKTV = 6,
        MenuMusic_Shop = 7,
        MenuMusic_Sweat = 8,
        MenuMusic_Extra = 9,
        MenuMusic_Lobby = 10,
    };

    explicit QK_GSS_ChangeMusic(MenuMusic music) : m_music(music) {}
    String8 getName() const override { return String8("QK_GSS_ChangeMusic"); }
    // Running while there is no loaded menu music manager.
    EGSState_ReturnValue process(f32 dt) override;

    MenuMusic m_music;
};

} // namespace QAN
