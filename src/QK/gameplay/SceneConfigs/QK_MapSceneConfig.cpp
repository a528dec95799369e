/*
 * Serialises a map scene's settings after the base configuration's own fields, passing its two
 * enums by name and number.
 */
#include "QK/gameplay/SceneConfigs/QK_MapSceneConfig.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_MapSceneConfig, mId_Serialization)

void QK_MapSceneConfig::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QK_SceneConfig::SerializeImpl(serializer, flags);
    // The enum calls work on an int, so the value is copied out before them and cast back after;
    // one path then serves both reading and writing.
    int type = static_cast<int>(m_type);
    serializer->SerializeEnumBegin("m_type", type);
    serializer->SerializeEnumVar(SceneConfigType_None, "SceneConfigType_None");
    serializer->SerializeEnumVar(SceneConfigType_Song, "SceneConfigType_Song");
    serializer->SerializeEnumVar(SceneConfigType_UI, "SceneConfigType_UI");
    serializer->SerializeEnumEnd();
    m_type = static_cast<SceneConfigType>(type);
    int score = static_cast<int>(m_musicScore);
    serializer->SerializeEnumBegin("m_musicScore", score);
    serializer->SerializeEnumVar(MusicScoreType_Gameplay, "MusicScoreType_Gameplay");
    serializer->SerializeEnumVar(MusicScoreType_Menu, "MusicScoreType_Menu");
    // Count is listed too because it is the field's default and would otherwise have no name here.
    serializer->SerializeEnumVar(MusicScoreType_Count, "MusicScoreType_Count");
    serializer->SerializeEnumEnd();
    m_musicScore = static_cast<MusicScoreType>(score);
    QAN_SERIALIZE_MEMBER(m_needHud);
    QAN_SERIALIZE_MEMBER(m_needCursors);
}

} // namespace QAN
