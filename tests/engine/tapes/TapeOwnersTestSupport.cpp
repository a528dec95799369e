/*
 * Builds the fixture's world and undoes its metronome entries: the constructor puts the database
 * in binary mode and gives the sound manager a fake track manager, the write helpers cook text
 * tapes into the data root, and teardown withdraws the registered players.
 */
#include "TapeOwnersTestSupport.h"

#include "engine/tapes/Tape.h"

namespace TapeOwnersTest
{

TapeOwnersFixture::TapeOwnersFixture()
{
    m_database.enableModeBinary();
    m_tracks = new (QAN::MemoryId::mId_AudioEngine) QANTest::FakeMusicTrackManager();
    m_sound.adoptMusicTrackManager(m_tracks);
}

TapeOwnersFixture::~TapeOwnersFixture() = default;

void TapeOwnersFixture::TearDown()
{
    // The metronome is a shared singleton, so entries left here would carry over into later tests.
    for (const Registered& r : m_registered)
        QAN::TapeMetronome::get().unregisterPlayer(r.clock, r.scene, r.player);
    m_registered.clear();
    SceneFixture::TearDown();
}

void TapeOwnersFixture::writeTape(const std::string& path, const std::string& source)
{
    std::vector<u8> bytes;
    std::string error;
    // A failed cook returns from this helper only: nothing is written and the calling test runs
    // on.
    ASSERT_TRUE(QANTools::cookTape(source, QANTools::TapeForm::Cooked, bytes, error)) << error;
    m_root.writeCooked(path, bytes);
}

void TapeOwnersFixture::writeSimpleTape(const std::string& path, s32 duration, QAN::TapeClock clock)
{
    writeTape(path, "clock " + std::to_string(int(clock)) + "\nclip AlphaClip\nid 1\nstart 0\nduration " +
                        std::to_string(duration) + "\n");
}

void TapeOwnersFixture::registerForScene(QAN::TapeClock clock, QAN::ObjectRef scene, QAN::TapePlayer* player)
{
    QAN::TapeMetronome::get().registerPlayer(clock, scene, player);
    m_registered.push_back({clock, scene, player});
}

} // namespace TapeOwnersTest
