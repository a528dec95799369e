#pragma once

// What the tests of tape owners share: a data root of cooked tapes read
// through the template database, a conductor whose music-track manager the
// test drives, scenes and actors, and owning handles for metronome entries.

#include "engine/musicband/MusicbandTestSupport.h"
#include "engine/scene/SceneTestSupport.h"
#include "engine/templates/TemplateTestSupport.h"

#include "TapeCook.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/tapes/TapeMetronome.h"

#include <string>
#include <vector>

namespace TapeOwnersTest
{

// The loose data root of the template tests, held as a member.
class DataRoot : public QANTest::LooseDataFixture
{
public:
    void TestBody() override {}
    using QANTest::LooseDataFixture::writeCooked;
};

class TapeOwnersFixture : public QANSceneTest::SceneFixture
{
protected:
    TapeOwnersFixture();
    ~TapeOwnersFixture() override;
    void TearDown() override;

    // Cooks the tape source (tapecook's text form) to the data path.
    void writeTape(const std::string& path, const std::string& source);
    // A tape of one alpha clip over [0, duration] on that clock.
    void writeSimpleTape(const std::string& path, s32 duration, QAN::TapeClock clock);
    // Registers the player with the metronome for the scene until teardown.
    void registerForScene(QAN::TapeClock clock, QAN::ObjectRef scene, QAN::TapePlayer* player);

    DataRoot m_root;
    QAN::ResourceManager m_resources;
    QAN::TemplateDatabase m_database;
    QANTools::ScopedTapeClipFactory m_clipFactory;
    QAN::SoundManager m_sound;
    QANTest::FakeMusicTrackManager* m_tracks = nullptr;
    QAN::Conductor m_conductor;

private:
    struct Registered
    {
        QAN::TapeClock clock;
        QAN::ObjectRef scene;
        QAN::TapePlayer* player;
    };
    std::vector<Registered> m_registered;
};

} // namespace TapeOwnersTest
