#include "QK/gameplay/Network/GVX/QK_Playlist.h"

#include "core/memory/Memory.h"

namespace QAN
{

QK_Playlist* QK_Playlist::s_instance = nullptr;

QK_Playlist::QK_Playlist() : EventBroadcaster(String8("QK_Playlist")) {}

QK_Playlist::~QK_Playlist() = default;

void QK_Playlist::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Gameplay) QK_Playlist();
}

void QK_Playlist::destroy()
{
    QK_Playlist* instance = s_instance;
    s_instance = nullptr;
    deleteCategory(instance);
}

void QK_Playlist::update(f32 /*dt*/)
{
    // The action loop runs only while enabled and has no data object to
    // keep fresh yet.
}

} // namespace QAN
