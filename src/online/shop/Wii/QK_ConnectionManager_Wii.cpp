#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

#include "core/memory/Memory.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"

namespace QAN
{

QK_ConnectionManager_Wii* QK_ConnectionManager_Wii::s_instance = nullptr;

void QK_ConnectionManager_Wii::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_ConnectionManager_Wii();
}

void QK_ConnectionManager_Wii::destroy()
{
    QK_ConnectionManager_Wii* manager = s_instance;
    s_instance = nullptr;
    deleteCategory(manager);
}

void QK_ConnectionManager_Wii::Update(f32 /*dt*/)
{
    // The shop's requests are not part of this game yet: an attempt to
    // connect ends where a failed one does, waiting to be asked again.
    if (!m_paused && m_CurrentState == State_ConnectToShop_Entry)
        ChangeState(State_Error_PendingReconnect_Do);
}

void QK_ConnectionManager_Wii::ConnectSilently()
{
    m_isSilent = 1;
    if (m_CurrentState == State_Initialized || m_CurrentState == State_Error_PendingReconnect_Entry ||
        m_CurrentState == State_Error_PendingReconnect_Do)
        ChangeState(State_ConnectToShop_Entry);
}

bool QK_ConnectionManager_Wii::GetPackDetails(s32 index)
{
    if (m_CurrentState != State_Ready_Do)
        return false;
    m_packDetailsIndex = index;
    return true;
}

bool QK_ConnectionManager_Wii::CanBePaused() const
{
    if (NHTTP::IsInControl(NHTTP::eSHOP))
        return false;
    return m_isPauseAllowed != 0;
}

void QK_ConnectionManager_Wii::ChangeState(State state)
{
    m_isPauseAllowed = (state >= 2 && state <= 12) ? 0 : 1;
    m_CurrentState = state;
}

void QK_ConnectionManager_Wii::setShopLibrary(ShopParameterSetter setter, void* context)
{
    m_shopSetter = setter;
    m_shopContext = context;
}

s32 QK_ConnectionManager_Wii::SetParentalCode(const char* code)
{
    if (!m_shopSetter || !code)
        return -1;
    const s32 result = m_shopSetter("PCPW", code, m_shopContext);
    if (result == 0)
        return 3;
    // A library refusal is a reason; a positive one must not read as done.
    return result < 0 ? result : -result;
}

void QK_ConnectionManager_Wii::RemapOnlineDLCInfoToGameplayInfo(s32 type, s32 flags, s32 difficulty, s32& mode,
                                                                 u32& subFlags, s32& difficultyOut)
{
    difficultyOut = difficulty;
    subFlags = 0;
    mode = 6;
    switch (type)
    {
    case 1:
        if (flags & 0x4)
            mode = 1;
        else if (flags & 0x2)
            mode = 2;
        else
        {
            mode = 0;
            if (flags & 0x8)
                subFlags = 1;
        }
        break;
    case 2:
        mode = 3;
        break;
    case 3:
        mode = 4;
        break;
    case 4:
        mode = 5;
        break;
    default:
        break;
    }
}

} // namespace QAN
