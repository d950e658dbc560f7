// Playing sounds: what reaches the audio output at full volume and along the volume curve, the
// 32 slots (exhaustion, reuse, one recycled finished slot per request), looping and stopping,
// halted play, the distance rule, the network game's rules and the exact message bytes, the
// failure text, and a capture file of what was played.
#include <cstring>
#include <fstream>
#include <iterator>

#include "net/msg.h"
#include "net/net.h"
#include "snd_fixture.h"
#include "testsupport/net_test_seam.h"

namespace {

using sndtest::Constant;
using sndtest::Gain;
using sndtest::SoundTest;

// Writes group 0 (six interface sounds) and group 1's entries 10, 11, 20 and 86 as loose files.
class PlayTest : public SoundTest {
protected:
    // Every file holds one constant sample value, and the values differ, so a single output sample
    // shows which sound played. Lengths count samples at 44100 per second: 441 samples is 10 ms,
    // 2205 is 50 ms and 44100 is one second.
    void SetUp() override {
        SoundTest::SetUp();
        PutFile("sounds\\sql_2clk.aud", dk::AudBytes(Constant(10000, 441)));    // 0x00001: 10 ms
        PutFile("sounds\\baseb_sq.aud", dk::AudBytes(Constant(-7000, 44100)));  // 0x00002: 1 s
        PutFile("sounds\\radar_up.aud", dk::AudBytes(Constant(300, 2205)));     // 0x00003: 50 ms
        PutFile("sounds\\vitality.aud", dk::AudBytes(Constant(1, 441)));        // 0x1000A
        PutFile("sounds\\foot_in_r.aud", dk::AudBytes(Constant(2, 441)));       // 0x1000B
        PutFile("sounds\\zomfx_01.aud", dk::AudBytes(Constant(3, 441)));        // 0x10014
        PutFile("sounds\\fall_juicy_02.aud", dk::AudBytes(Constant(4, 441)));   // 0x10056
        PutFile("sounds\\lightning.aud", dk::AudBytes(Constant(5, 441)));       // 0x20001
        PutFile("sounds\\wolves_long.aud", dk::AudBytes(Constant(6, 441)));     // 0x20003
        // The three groups are loaded after Start, so any test can play any of the ids above
        // without loading a group itself.
        Start();
        SND_LoadGroup(0x00000);
        SND_LoadGroup(0x10000);
        SND_LoadGroup(0x20000);
    }

    // Counts the slots that hold a buffer, whether that buffer is playing or has finished. A
    // finished slot keeps its buffer until a request recycles it or SND_ReleasePlaybackSlots
    // empties the table.
    static int Used() {
        int n = 0;
        for (const SoundSlot& s : g_SoundSlots)
            n += s.buffer ? 1 : 0;
        return n;
    }
};

// The expected attenuations fit -(100 - percent)² × 0.36, truncated toward zero. For example, 56
// percent gives 44² × 0.36 = 696.96, so -696. 0 percent is -10000 rather than -3600, and SND_Play
// matches 100 percent.
TEST_F(PlayTest, ASoundPlaysAtFullGainAndAlongTheVolumeCurve) {
    const struct {
        int percent;  // -1: SND_Play
        int attenuation;
    } cases[] = {{-1, 0}, {100, 0}, {90, -36}, {56, -696}, {50, -900}, {25, -2025}, {1, -3528}, {0, -10000}};
    size_t at = 0;
    for (const auto& c : cases) {
        SoundSlot* slot = c.percent < 0 ? SND_Play(0x00001) : SND_PlayAtVolume(0x00001, c.percent);
        ASSERT_NE(slot, nullptr);
        ASSERT_NE(slot->buffer, nullptr);
        // 20 ms of output is 882 samples per channel: the 441 samples of the click, then 441
        // samples of silence.
        plat::AdvanceVirtualTime(20);
        const std::vector<int16_t> left = Left();
        // Left returns everything rendered since the start, so at marks where this case's samples
        // begin.
        ASSERT_EQ(left.size(), at + 882);
        const int16_t expected = static_cast<int16_t>(std::lround(10000 * Gain(c.attenuation)));
        for (size_t i = 0; i < 441; ++i)
            ASSERT_EQ(left[at + i], expected) << c.percent << " sample " << i;
        for (size_t i = 441; i < 882; ++i)
            ASSERT_EQ(left[at + i], 0) << c.percent << " sample " << i;
        at = left.size();
    }
}

TEST_F(PlayTest, TheMasterVolumeScalesEverySound) {
    // The master volume's -900 (its 50 percent on the curve) multiplies with the sound's own -36
    // rather than replacing it.
    ASSERT_EQ(SND_SetMasterVolume(50), 1);
    ASSERT_NE(SND_PlayAtVolume(0x00001, 90), nullptr);
    plat::AdvanceVirtualTime(10);
    const std::vector<int16_t> left = Left();
    ASSERT_EQ(left.size(), 441u);
    EXPECT_EQ(left[0], static_cast<int16_t>(std::lround(10000 * Gain(-36) * Gain(-900))));
}

TEST_F(PlayTest, SlotsRunOutAndAFinishedOneIsReused) {
    // 32 one-second sounds fill every slot; the 33rd play finds none.
    for (int i = 0; i < SND_SLOT_COUNT; ++i)
        ASSERT_EQ(SND_Play(0x00002), &g_SoundSlots[i]) << i;
    // The 33rd request fails and is counted, and it does not stop a playing sound to make room.
    EXPECT_EQ(SND_Play(0x00001), nullptr);
    EXPECT_EQ(g_SndSlotFailures, 1u);
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 32) << "nothing playing was cut off";

    // Stop slot 5: the next request recycles exactly that one.
    SND_StopBuffer(&g_SoundSlots[5]);
    // The buffers are recorded before the play, so the loop below can prove that no other slot was
    // touched.
    LPDIRECTSOUNDBUFFER before[SND_SLOT_COUNT];
    for (int i = 0; i < SND_SLOT_COUNT; ++i)
        before[i] = g_SoundSlots[i].buffer;
    EXPECT_EQ(SND_Play(0x00001), &g_SoundSlots[5]);
    for (int i = 0; i < SND_SLOT_COUNT; ++i) {
        if (i != 5) {
            EXPECT_EQ(g_SoundSlots[i].buffer, before[i]) << i;
        }
    }

    // When everything has finished, one request recycles only the first finished slot.
    plat::AdvanceVirtualTime(1100);
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 0);
    const int buffers = plat::DsoundLiveBuffers();
    // The walk takes slot 0, the first finished slot, and does not release slots 1 to 31 along the
    // way; Used stays at 32.
    EXPECT_EQ(SND_Play(0x00003), &g_SoundSlots[0]);
    EXPECT_EQ(Used(), SND_SLOT_COUNT);
    EXPECT_EQ(plat::DsoundLiveBuffers(), buffers) << "one released, one duplicated";
    // Slot 1 is now the first finished slot. The failure count is unchanged because recycling a
    // slot is not a failure.
    EXPECT_EQ(SND_Play(0x00003), &g_SoundSlots[1]);
    EXPECT_EQ(g_SndSlotFailures, 1u);
}

TEST_F(PlayTest, TheWalkStopsAtTheFirstFinishedSlot) {
    SoundSlot* first = SND_Play(0x00001);
    ASSERT_EQ(first, &g_SoundSlots[0]);
    ASSERT_EQ(SND_Play(0x00002), &g_SoundSlots[1]);
    // The 10 ms click in slot 0 has ended, while the one-second sound in slot 1 is still playing.
    plat::AdvanceVirtualTime(20);  // slot 0 has finished, slot 1 plays on
    // Releasing clears every slot, including the one still playing, so the table starts empty
    // again.
    SND_ReleasePlaybackSlots();
    EXPECT_EQ(Used(), 0);
    ASSERT_EQ(SND_Play(0x00002), &g_SoundSlots[0]);
    ASSERT_EQ(SND_Play(0x00001), &g_SoundSlots[1]);
    plat::AdvanceVirtualTime(20);
    // Slot 0 plays, slot 1 has finished, slot 2 is free: the walk stops at the finished slot 1.
    EXPECT_EQ(SND_Play(0x00003), &g_SoundSlots[1]);
    // Only slots 0 and 1 hold buffers; the free slot 2 past the finished one was never reached.
    EXPECT_EQ(Used(), 2);
}

TEST_F(PlayTest, LoopingPlaysOnUntilStopped) {
    SoundSlot* slot = SND_PlayLooped(0x00003);
    ASSERT_NE(slot, nullptr);
    // Sample 8000 is at about 181 ms, inside the fourth pass and past the 2205 samples of one
    // pass, so a non-zero value there shows the sound repeated.
    plat::AdvanceVirtualTime(200);  // four passes of 50 ms
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 1);
    std::vector<int16_t> left = Left();
    EXPECT_EQ(left[8000], 300);
    SND_StopBuffer(slot);
    // A null slot and g_SndEmptySlot are expected to be accepted without effect, next to the real
    // stop above.
    SND_StopBuffer(nullptr);
    SND_StopBuffer(&g_SndEmptySlot);
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 0);
    plat::AdvanceVirtualTime(10);
    // Once stopped, the newest rendered sample is silence, so the looping sound does not run on
    // after the stop.
    EXPECT_EQ(Left().back(), 0);
}

TEST_F(PlayTest, HaltedPlayStartsNothingButLetsSoundsFinish) {
    ASSERT_NE(SND_PlayLooped(0x00003), nullptr);
    // Both flags are set here. The looping sound started before them must keep playing, because
    // halted play starts nothing but stops nothing.
    g_Match.inLevel = 1;
    g_Match.halted = 1;
    EXPECT_EQ(SND_Play(0x00001), nullptr);
    EXPECT_EQ(SND_PlayAtVolume(0x00001, 50), nullptr);
    EXPECT_EQ(SND_PlayLooped(0x00001), nullptr);
    const float here[3] = {0, 0, 0};
    // SND_PlayAt returns nothing, so Used staying at 1 is what shows that it took no slot.
    SND_PlayAt(0x00001, here, 100, 1500);
    EXPECT_EQ(Used(), 1);
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 1) << "the looping sound goes on";
    // Clearing halted alone, with inLevel still set, lets plays start again.
    g_Match.halted = 0;
    EXPECT_NE(SND_Play(0x00001), nullptr);
}

TEST_F(PlayTest, TheDistanceRuleMeasuresInXAndZ) {
    const struct {
        const char* name;
        float listener[3];
        float source[3];
        int volume;
        float radius;
        int audible;
        int percent;  // the volume it plays at, when audible
    } cases[] = {
        {"at the listener", {0, 0, 0}, {0, 0, 0}, 80, 1000, 1, 80},
        {"half the radius away", {0, 0, 0}, {500, 0, 0}, 100, 1000, 1, 75},
        {"half the radius in z", {10, 0, 20}, {10, 0, 520}, 100, 1000, 1, 75},
        {"height does not count", {0, 5000, 0}, {0, -5000, 500}, 100, 1000, 1, 75},
        {"just inside", {0, 0, 0}, {999, 0, 0}, 100, 1000, 1, 0},
        {"exactly at the radius", {0, 0, 0}, {1000, 0, 0}, 100, 1000, 0, 0},
        {"on the diagonal, outside", {0, 0, 0}, {800, 0, 800}, 100, 1000, 0, 0},
        {"on the diagonal, inside", {0, 0, 0}, {500, 0, 500}, 100, 1000, 1, 50},
        {"behind, far", {0, 0, 0}, {-3000, 0, 0}, 100, 1000, 0, 0},
        {"truncated volume", {0, 0, 0}, {300, 0, 0}, 55, 1000, 1, 50},
    };
    for (const auto& c : cases) {
        // SND_SphereVolume reads the listener from this global, so each case writes its listener
        // there first.
        std::memcpy(g_SndListener, c.listener, sizeof g_SndListener);
        // Both outputs start non-zero so the checks can see that they were written. Pan must come
        // back 0 even when the sound is inaudible.
        int pan = 7, attenuation = 1;
        EXPECT_EQ(SND_SphereVolume(c.source, &pan, &attenuation, c.volume, c.radius), c.audible) << c.name;
        EXPECT_EQ(pan, 0) << c.name;
        if (c.audible) {
            EXPECT_EQ(attenuation, SND_PercentToAttenuation(c.percent)) << c.name;
        }
    }
}

TEST_F(PlayTest, APlayAtAPositionIsHeardAtTheDistanceVolume) {
    const float source[3] = {500, 0, 0};
    SND_PlayAt(0x00001, source, 100, 1000.0f);
    plat::AdvanceVirtualTime(10);
    std::vector<int16_t> left = Left();
    ASSERT_EQ(left.size(), 441u);
    // 500 of a 1000 radius is 75 percent by the rule above, and the single click sample shows that
    // attenuation.
    EXPECT_EQ(left[0], static_cast<int16_t>(std::lround(10000 * Gain(SND_PercentToAttenuation(75)))));
    const float far[3] = {1000, 0, 0};
    SND_PlayAt(0x00001, far, 100, 1000.0f);
    // At exactly the radius the sound is inaudible, so no slot is taken. The one used slot is the
    // earlier play's.
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 0) << "silent at the radius: no slot is even taken";
    EXPECT_EQ(Used(), 1);
}

// A loopback transport that records broadcasts.
struct Broadcast {
    // The sender slot and a copy of the bytes of one broadcast.
    int from;
    std::vector<uint8_t> bytes;
};
std::vector<Broadcast> g_Broadcasts;
// Returned by one of the transport's functions below, so each case can act as host or client.
int g_IsHost = 0;

const NetTestTransport kRecorder = {
    [](int, int, const uint8_t*, int) { return 0; },
    [](int from, const uint8_t* bytes, int length) {
        g_Broadcasts.push_back({from, std::vector<uint8_t>(bytes, bytes + length)});
        return 1;
    },
    [](int, NetMessageHandler) { return 1; },
    [] { return 3; },
    [] { return 0; },
    [] { return g_IsHost; },
    [](int) { return -1; },
    [](int) -> const char* { return nullptr; },
};

class NetworkPlayTest : public PlayTest {
protected:
    // A running network game with local slot 3; that slot appears as the sender of every
    // announcement.
    void SetUp() override {
        PlayTest::SetUp();
        g_Broadcasts.clear();
        NET_SetTestTransport(&kRecorder);
        g_Match.mpGameRunning = 1;
        g_Match.localSlot = 3;
    }
    void TearDown() override {
        // The transport is detached before the base teardown, so no later sound code reaches the
        // recorder.
        NET_SetTestTransport(nullptr);
        g_Match.mpGameRunning = 0;
        PlayTest::TearDown();
    }
};

std::vector<uint8_t> Message10(SoundId id) {
    // Type 10 and three padding bytes, then the sound id little-endian; 0x10014 becomes 14 00 01
    // 00.
    return {10, 0, 0, 0, uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)};
}

TEST_F(NetworkPlayTest, HostsAndClientsAnnounceTheirRangesAndClientsLeaveGameSoundsToTheHost) {
    const struct {
        int host;
        SoundId id;
        bool announced;
        bool plays;
    } cases[] = {
        {0, 0x10014, true, false},   // a client announces and leaves it to the host
        {1, 0x10014, true, true},
        {0, 0x20003, false, false},  // a level sound: beyond a client's range, and not played
        {1, 0x20003, true, true},
        {0, 0x00001, false, true},   // interface sounds always play and are never announced
        {1, 0x00003, false, true},
        {0, 0x1000A, false, true},   // group 1 indexes 1 to 10 play on a client
        {0, 0x1000B, true, false},
        {0, 0x10056, true, false},
        {1, 0x20001, false, false},  // the graveyard's lightning never plays in a network game
        {0, 0x20001, false, false},
    };
    for (const auto& c : cases) {
        g_IsHost = c.host;
        g_Broadcasts.clear();
        // Releasing the slots before each case means a play that is refused shows as null because
        // of the network rules and not because no slot was free.
        SND_ReleasePlaybackSlots();
        SoundSlot* slot = SND_Play(c.id);
        SCOPED_TRACE(::testing::Message() << (c.host ? "host " : "client ") << std::hex << c.id);
        EXPECT_EQ(slot != nullptr, c.plays);
        if (c.announced) {
            ASSERT_EQ(g_Broadcasts.size(), 1u);
            EXPECT_EQ(g_Broadcasts[0].from, 3) << "sent from the local player's slot";
            EXPECT_EQ(g_Broadcasts[0].bytes, Message10(c.id));
        } else {
            EXPECT_TRUE(g_Broadcasts.empty());
        }
    }
    // Looping sounds are never announced.
    g_IsHost = 1;
    g_Broadcasts.clear();
    // Even the host, which announces this id when it plays once, does not announce it when it
    // loops.
    EXPECT_NE(SND_PlayLooped(0x10014), nullptr);
    EXPECT_TRUE(g_Broadcasts.empty());
}

TEST_F(NetworkPlayTest, APositionedPlayIsAnnouncedWithItsPlaceAndHeardByAClientToo) {
    const float at[3] = {1.5f, -2.0f, 300.0f};
    const std::vector<uint8_t> expected = {
        11, 0, 0, 0,               // type 11, padding
        0x14, 0x00, 0x01, 0x00,    // id 0x10014
        0x00, 0x00, 0xC0, 0x3F,    // x 1.5
        0x00, 0x00, 0x00, 0xC0,    // y -2.0
        0x00, 0x00, 0x96, 0x43,    // z 300.0
        0x00, 0x00, 0xA0, 0x42,    // volume 80.0 (the receiver reads a float)
        0x00, 0x80, 0xBB, 0x44,    // radius 1500.0
    };
    // Host and client both announce a positioned play and both hear it locally, unlike the plain
    // SND_Play above.
    for (int host : {1, 0}) {
        g_IsHost = host;
        g_Broadcasts.clear();
        SND_ReleasePlaybackSlots();
        SND_PlayAt(0x10014, at, 80, 1500.0f);
        ASSERT_EQ(g_Broadcasts.size(), 1u) << host;
        EXPECT_EQ(g_Broadcasts[0].bytes, expected) << host;
        EXPECT_EQ(plat::DsoundPlayingBuffers(), 1) << "heard here as well, host " << host;
    }
    // Out of hearing it is still announced.
    const float far[3] = {90000.0f, 0.0f, 0.0f};
    g_Broadcasts.clear();
    // Being far outside the radius stops only local playback; the announcement is still sent.
    SND_PlayAt(0x10014, far, 80, 1500.0f);
    EXPECT_EQ(g_Broadcasts.size(), 1u);
    // The lightning never plays and is never announced.
    g_Broadcasts.clear();
    SND_PlayAt(0x20001, at, 80, 1500.0f);
    EXPECT_TRUE(g_Broadcasts.empty());
}

// What one machine announces, the game-message receiver of another plays at the same volume.
TEST_F(NetworkPlayTest, AnnouncedSoundsPlayOnTheReceivingMachineAtTheSameVolume) {
    // Returns the volume of the last slot that holds a buffer. It starts at 1 so that "nothing
    // playing" cannot be mistaken for 0, which is full volume.
    const auto volumeOfPlaying = [] {
        LONG volume = 1;
        for (const SoundSlot& slot : g_SoundSlots)
            if (slot.buffer)
                slot.buffer->GetVolume(&volume);
        return volume;
    };
    g_IsHost = 1;
    g_Match.inLevel = 1;
    const float at[3] = {300.0f, 0.0f, 400.0f};
    SND_PlayAt(0x10014, at, 80, 1500.0f);
    ASSERT_EQ(g_Broadcasts.size(), 1u);
    // The local volume is read before the slots are released, so it can be compared with the
    // volume of the replayed message.
    const LONG sent = volumeOfPlaying();
    const std::vector<uint8_t> positioned = g_Broadcasts[0].bytes;
    SND_ReleasePlaybackSlots();
    // The recorded bytes are fed back as if they came from slot 3. The listener is unchanged, so
    // the same distance gives the same attenuation.
    MSG_Receive(1, 3, positioned.data(), int(positioned.size()));
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 1);
    EXPECT_EQ(volumeOfPlaying(), sent);

    g_Broadcasts.clear();
    SND_ReleasePlaybackSlots();
    SND_Play(0x10014);
    ASSERT_EQ(g_Broadcasts.size(), 1u);
    const std::vector<uint8_t> plain = g_Broadcasts[0].bytes;
    SND_ReleasePlaybackSlots();
    MSG_Receive(1, 3, plain.data(), int(plain.size()));
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 1);
    // A plain announcement has no position, so the receiver plays it at full volume, attenuation
    // 0.
    EXPECT_EQ(volumeOfPlaying(), 0) << "full volume";
    g_Match.inLevel = 0;
}

TEST_F(PlayTest, AFailedDuplicationKeepsItsTextAndCountsAFailure) {
    // Every buffer duplication now fails, so SND_Play gets no slot even though all slots are free.
    plat::DsoundSetFailure(plat::DsoundCall::Duplicate, DSERR_ALLOCATED);
    EXPECT_EQ(SND_Play(0x00001), nullptr);
    EXPECT_EQ(g_SndSlotFailures, 1u);
    ASSERT_NE(g_SndLastError, nullptr);
    EXPECT_STREQ(g_SndLastError,
                 "The request failed because resources, such as a priority level, were already in use by another "
                 "caller. ");
    plat::DsoundSetFailure(plat::DsoundCall::Duplicate, static_cast<HRESULT>(0x80001234u));
    EXPECT_EQ(SND_Play(0x00001), nullptr);
    EXPECT_EQ(g_SndSlotFailures, 2u);
    EXPECT_STREQ(g_SndLastError,
                 "The request failed because resources, such as a priority level, were already in use by another "
                 "caller. ")
        << "an unknown result leaves the text";
    // Clearing the injected failure keeps it from reaching later tests. Used 0 shows the failed
    // plays kept no buffer.
    plat::DsoundSetFailure(plat::DsoundCall::Duplicate, DS_OK);
    EXPECT_EQ(Used(), 0);
}

TEST(SoundErrorText, FifteenResultsEachWithATrailingBlank) {
    const uint32_t results[] = {0x887800AA, 0x887800A0, 0x88780096, 0x88780082, 0x88780078,
                                0x88780064, 0x88780046, 0x88780032, 0x8878001E, 0x8878000A,
                                0x80070057, 0x8007000E, 0x80040110, 0x80004005, 0x80004001};
    // Each listed result must have text, and the text must end in a blank.
    for (uint32_t r : results) {
        const char* text = SND_ErrorText(static_cast<HRESULT>(r));
        ASSERT_NE(text, nullptr) << std::hex << r;
        EXPECT_EQ(text[std::strlen(text) - 1], ' ') << std::hex << r;
    }
    EXPECT_STREQ(SND_ErrorText(DSERR_NODRIVER), "No sound driver is available for use. ");
    // DS_OK and an unlisted result both give null, which is why the unknown result above left the
    // earlier text in place.
    EXPECT_EQ(SND_ErrorText(DS_OK), nullptr);
    EXPECT_EQ(SND_ErrorText(static_cast<HRESULT>(0x88780001)), nullptr);
}

// PLATFORM_AUDIO_OUT keeps what the game played in a wave file written when the process ends.
TEST_F(PlayTest, TheCaptureFileHoldsWhatWasPlayed) {
    const std::string wav = (dir_ / "out.wav").string();
    // The capture file is written only when the process ends, so the playing runs in a child
    // process and is read back after it exits.
    EXPECT_EXIT(
        {
            SND_ShutdownDevice();
            setenv("PLATFORM_AUDIO_OUT", wav.c_str(), 1);
            plat::AudioOutResetForTests(false);  // takes the file at the next use
            SND_InitDevice(g_MainWindow);
            SND_LoadGroup(0);
            SND_Play(0x00001);
            plat::AdvanceVirtualTime(20);
            SND_PlayAtVolume(0x00003, 50);
            plat::AdvanceVirtualTime(60);
            plat::ExitProcessNow(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(wav, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u);
    std::vector<int16_t> left;
    // Skips the 44-byte header and takes the first 16-bit little-endian value of each four-byte
    // frame as the left channel.
    for (size_t i = 44; i + 3 < bytes.size(); i += 4)
        left.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    // 10 ms of the click at full volume, 10 ms of silence, 50 ms of the radar at 50 percent.
    ASSERT_EQ(left.size(), 3528u);
    // The radar's value 300 at 50 percent, which is attenuation -900 on the curve.
    const int16_t half = static_cast<int16_t>(std::lround(300 * Gain(-900)));
    for (size_t i = 0; i < left.size(); ++i) {
        // Samples 0 to 440 are the click, 441 to 881 silence, 882 to 3086 the radar, and the rest
        // up to 3527 silence, since 80 ms makes 3528 samples.
        const int16_t expected = i < 441 ? 10000 : (i >= 882 && i < 882 + 2205) ? half : 0;
        ASSERT_EQ(left[i], expected) << i;
    }
}

}  // namespace
