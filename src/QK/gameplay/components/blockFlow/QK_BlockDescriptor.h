#pragma once

#include "core/Types.h"
#include "core/file/Path.h"
#include "core/math/vec2d.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"

namespace QAN
{

// One block of a block flow: a stretch of beats of one song and edition,
// and the scenes of that song it plays (audio, timeline, coach and
// mini-coach videos), whose paths it builds once loaded.
class QK_BlockDescriptor
{
public:
    // Cooked only under the flow's condition flags.
    static constexpr u32 CONDITION_FLAGS = 0xC3;
    // The edition this game is.
    static constexpr u32 RUNNING_EDITION = 5;

    QAN_DECLARE_SERIALIZE()

    bool isBlockFromCurrentKorvel() const { return m_qkVersion == RUNNING_EDITION; }
    // The song's folder, in the game's own tree or the database's. Every
    // path built from it is empty for a song name that is not only letters,
    // digits and '_'.
    String8 getMapPath() const;
    Path generateTrkPath() const;
    Path generateTmlPath() const;
    // Previews always come from the database's tree; the running edition's
    // are cut per block.
    Path generateMiniCoachVideoPath() const;
    // The coach video with transparency when the running edition has it
    // (as a scene or as its cooked file), else the plain one.
    Path generateCoachVideoPath() const;
    // Whether a scene exists as a plain file or as its cooked file for the
    // running platform.
    static bool sceneFileExists(const Path& path);
    void generatePaths();

    const String8& getSongName() const { return m_songName; }
    u32 getQkVersion() const { return m_qkVersion; }
    bool isSongSwitch() const { return m_songSwitch != 0; }
    int getFrstBeat() const { return m_frstBeat; }
    int getLastBeat() const { return m_lastBeat; }
    // In beats.
    int getDuration() const { return m_lastBeat - m_frstBeat; }
    f32 getVideoCoachScale() const { return m_coachScale; }
    const Vec2d& getCoachOffset() const { return m_coachOffset; }
    const String8& getDanceStepName() const { return m_danceStepName; }
    const Path& getTrkPath() const { return m_trkPath; }
    const Path& getTmlPath() const { return m_tmlPath; }
    const Path& getCoachVideoPath() const { return m_coachVideoPath; }
    const Path& getMiniCoachVideoPath() const { return m_miniCoachVideoPath; }

    Path m_trkPath;
    Path m_tmlPath;
    Path m_miniCoachVideoPath;
    Path m_coachVideoPath;
    String8 m_songName;
    u32 m_qkVersion = RUNNING_EDITION;
    int m_songSwitch = 0;
    int m_frstBeat = 0;
    int m_lastBeat = 0;
    Vec2d m_coachOffset{0.0f, 0.0f};
    f32 m_coachScale = 1.0f;
    String8 m_danceStepName;

private:
    // The text as a path when it stays below the data root, else empty.
    Path containedPath(const String8& text) const;
    // A file of the song's folder: `format` takes the folder, then the song name.
    Path mapFilePath(const char* format) const;
};

} // namespace QAN
