#pragma once

namespace QAN
{

class QK_GS_TransitionScreen;

// What a state that asks for a transition polls: set once the transition
// covers the screen. The transition screen holds the token only while the
// transition runs; the token's destruction (its requester gone) makes the
// screen forget it, and the screen's destruction lets go of it, so neither
// side ever writes into the other once it is gone.
class QK_TransitionToken
{
public:
    QK_TransitionToken() = default;
    ~QK_TransitionToken();
    QK_TransitionToken(const QK_TransitionToken&) = delete;
    QK_TransitionToken& operator=(const QK_TransitionToken&) = delete;

    bool isOver() const { return m_over != 0; }

private:
    friend class QK_GS_TransitionScreen;
    int m_over = 0;
    QK_GS_TransitionScreen* m_screen = nullptr;
};

} // namespace QAN
