#pragma once

namespace QAN
{

// Plays the music of the menus: one music per kind of screen, switched as
// the player moves between them. This form has no music of its own yet: it
// answers loaded at once and every switch is silent, so the flows that ask
// for a music go on.
class QK_UIMenuMusicManager
{
public:
    static void create();
    static void destroy();
    static QK_UIMenuMusicManager* getptr() { return s_instance; }

    bool isLoaded() const { return true; }
    void stopMusic() {}
    void enterKinectControlPage() {}
    void enterStartPage() {}
    void enterCoverflow() {}
    void enterPause() {}
    void enterDancerCard() {}
    void enterQKTV() {}
    void enterShop() {}
    void enterSweat() {}
    void enterExtra() {}
    void enterLobby() {}

private:
    static QK_UIMenuMusicManager* s_instance;
};

} // namespace QAN
