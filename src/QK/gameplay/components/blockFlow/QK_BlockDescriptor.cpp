/*
 * Loads one block of a song and turns its song name and edition into the paths of its scenes.
 * Loading ends in generatePaths, which fills the four path members from the generate methods.
 * These get the folder from getMapPath, which refuses unsuitable song names, and pass the finished
 * text through containedPath. A refusal at either step comes out as an empty path.
 */
#include "QK/gameplay/components/blockFlow/QK_BlockDescriptor.h"

#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "core/Log.h"
#include "core/file/FileServer.h"
#include "core/misc/Platform.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/file/FileManager.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_BlockDescriptor)

void QK_BlockDescriptor::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (!serializer->meetsConditionFlags(flags, CONDITION_FLAGS))
        return;
    QAN_SERIALIZE_MEMBER(m_songName);
    QAN_SERIALIZE_MEMBER(m_qkVersion);
    QAN_SERIALIZE_MEMBER(m_frstBeat);
    QAN_SERIALIZE_MEMBER(m_lastBeat);
    QAN_SERIALIZE_MEMBER(m_songSwitch);
    QAN_SERIALIZE_MEMBER(m_coachOffset);
    QAN_SERIALIZE_MEMBER(m_coachScale);
    QAN_SERIALIZE_MEMBER(m_danceStepName);
    // The paths are derived, not serialized. They are built after the members above, since they
    // need the song name and edition, and only for a template load without errors.
    if ((flags & CSerializerObject::Flags_Template) &&
        !(serializer->m_properties & CSerializerObject::Property_NoPostLoad) && !serializer->hasError())
        generatePaths();
}

String8 QK_BlockDescriptor::getMapPath() const
{
    String8 path;
    if (!QK_SongDatabase::isSafeMapName(m_songName))
        return path;
    // Song "Abc" gives "World/QK5/Abc/" for edition 5 and "World/Database/QK3/Abc/" for edition 3.
    path.setTextFormat(isBlockFromCurrentKorvel() ? "World/QK%u/%s/" : "World/Database/QK%u/%s/", m_qkVersion,
                       m_songName.cStr());
    return path;
}

Path QK_BlockDescriptor::containedPath(const String8& text) const
{
    if (!QK_SongDatabase::isContainedPath(text))
    {
        QAN_LOG_WARNING("block flow: no path for the block of song \"%s\": \"%s\" would leave the data root",
                        m_songName.cStr(), text.cStr());
        return Path();
    }
    return Path(text);
}

Path QK_BlockDescriptor::mapFilePath(const char* format) const
{
    const String8 map = getMapPath();
    // Without this test an empty folder would still format into a path, such as
    // "Audio/_AUDIO.isc".
    if (map.isEmpty())
        return Path();
    String8 text;
    text.setTextFormat(format, map.cStr(), m_songName.cStr());
    return containedPath(text);
}

Path QK_BlockDescriptor::generateTrkPath() const
{
    return mapFilePath("%sAudio/%s_AUDIO.isc");
}

Path QK_BlockDescriptor::generateTmlPath() const
{
    return mapFilePath("%sTimeline/%s_TML.isc");
}

Path QK_BlockDescriptor::generateMiniCoachVideoPath() const
{
    // Called only for its check of the name: the folder itself is not used below.
    if (getMapPath().isEmpty())
        return Path();
    String8 stem;
    // The stem names both folder and file: "Abc" at beat 32 gives
    // "Abc_32/VideosCoach/Abc_32_VIDEO_PREVIEW.isc".
    if (isBlockFromCurrentKorvel())
        stem.setTextFormat("%s_%d", m_songName.cStr(), m_frstBeat);
    else
        stem = m_songName;
    String8 text;
    text.setTextFormat("World/Database/QK%u/%s/VideosCoach/%s_VIDEO_PREVIEW.isc", m_qkVersion, stem.cStr(),
                       stem.cStr());
    return containedPath(text);
}

bool QK_BlockDescriptor::sceneFileExists(const Path& path)
{
    FileManager* files = FileManager::getptr();
    const FileServer* server = FileServer::getptr();
    // Without a file manager nothing exists; without a file server only the plain name is tried.
    return files && (files->fileExists(path) ||
                     (server && files->fileExists(server->getCookedNamePlatform(path, Platform::current(), 1))));
}

Path QK_BlockDescriptor::generateCoachVideoPath() const
{
    if (isBlockFromCurrentKorvel())
    {
        const Path alpha = mapFilePath("%sVideosCoach/%s_VIDEO_ALPHA.isc");
        if (!alpha.isEmpty() && sceneFileExists(alpha))
            return alpha;
    }
    // Returned without looking for the file, so a path here does not prove that the video exists.
    return mapFilePath("%sVideosCoach/%s_VIDEO.isc");
}

void QK_BlockDescriptor::generatePaths()
{
    // Only warns: the calls below still run, so paths from an earlier load are overwritten with
    // empty ones.
    if (!QK_SongDatabase::isSafeMapName(m_songName))
        QAN_LOG_WARNING("block flow: the block song \"%s\" is refused: a song name holds only letters, digits and '_'",
                        m_songName.cStr());
    m_trkPath = generateTrkPath();
    m_tmlPath = generateTmlPath();
    m_miniCoachVideoPath = generateMiniCoachVideoPath();
    m_coachVideoPath = generateCoachVideoPath();
}

} // namespace QAN
