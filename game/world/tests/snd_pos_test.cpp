// Positional sounds on a headless sound device: looping emitters that start, re-level and stop as
// the listener or their object moves, the round-robin cursor, stale emitter pointers, zone levels,
// ambient records on a virtual game clock, and character speech with its voice rows.
#include <cstring>

#include "common/game_clock.h"
#include "shell/tests/snd_fixture.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/snd_pos.h"

namespace {

using sndtest::Constant;
using sndtest::SoundTest;

constexpr SoundId kLoop = 0x20001;     // "sounds\lightning.aud"
constexpr SoundId kOther = 0x20003;    // "sounds\wolves_long.aud"
constexpr SoundId kMissing = 0x20004;  // not written: never loaded

// The fixture writes two sounds of constant sample value, starts the headless device and loads
// group 0x20000, which holds kLoop and kOther but not kMissing. The game clock and record_ start
// zeroed, so the object sits at the origin until Place moves it.
class PositionalTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        PutFile("sounds\\lightning.aud", dk::AudBytes(Constant(1000, 44100 * 4)));
        PutFile("sounds\\wolves_long.aud", dk::AudBytes(Constant(2000, 44100 * 4)));
        Start();
        SND_LoadGroup(0x20000);
        g_GameClock = {};
        std::memset(&record_, 0, sizeof record_);
    }

    // One emitter update with the listener at (x, 0, z); this is the call that starts, re-levels
    // and stops looping emitters.
    static void Listen(float x, float z) {
        const float at[3] = {x, 0.0f, z};
        SND_UpdateEmitters(at);
    }
    // The emitter follows the object through transform entries 9 and 11, which these tests use as
    // its x and z.
    void Place(float x, float z) {
        record_.transform.m[9] = x;
        record_.transform.m[11] = z;
    }
    // The list comes out newest first, as each new emitter is put at the head.
    static std::vector<SoundEmitter*> List() {
        std::vector<SoundEmitter*> out;
        for (SoundEmitter* e = g_SndEmitterHead; e; e = e->next)
            out.push_back(e);
        return out;
    }

    CharacterControl record_;
};

// With range 1000, both levels fit 100 × (1 − (d / range)²) truncated: 500 away gives 75, and 250
// away gives 93.75, so 93. An out-of-range emitter is still returned but only starts on an update
// that finds it in range, and it stops again when the listener leaves.
TEST_F(PositionalTest, ALoopingEmitterStartsInRangeFollowsItsObjectAndStopsOutOfRange) {
    Place(5000, 0);
    SoundEmitter* e = SND_PlayOnObject(&record_, kLoop, 100, 1, 1000.0f);
    ASSERT_NE(e, nullptr) << "returned even when out of range";
    EXPECT_EQ(e->playing, 0u);
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 0);
    Listen(0, 0);
    EXPECT_EQ(e->playing, 0u);
    Place(500, 0);  // the object walks up to the listener
    Listen(0, 0);
    ASSERT_EQ(e->playing, 1u);
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 1);
    LONG volume = 1;
    e->slot->buffer->GetVolume(&volume);
    EXPECT_EQ(volume, SND_PercentToAttenuation(75));
    Place(250, 0);
    Listen(0, 0);
    e->slot->buffer->GetVolume(&volume);
    EXPECT_EQ(volume, SND_PercentToAttenuation(93)) << "re-levelled at the new distance";
    Listen(3000, 0);  // the listener walks away
    EXPECT_EQ(e->playing, 0u);
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 0);
    Listen(250, 0);
    EXPECT_EQ(e->playing, 1u) << "and back again";
    // Stopping unlinks the emitter and releases its playing buffer.
    SND_StopEmitter(e);
    EXPECT_EQ(SND_EmitterCount(), 0);
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 0);
}

// Each call here returns nullptr: loop value 0 (plays once without an emitter), an unloaded id,
// SND_NO_SOUND, a halted match inside a level, and a zone whose loop value is not exactly 1. Only
// the last call makes an emitter.
TEST_F(PositionalTest, PlaysThatStartNothing) {
    const float at[3] = {0, 0, 0};
    EXPECT_EQ(SND_PlayOnObject(&record_, kLoop, 100, 0, 1000.0f), nullptr) << "once: played, no emitter";
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 1);
    EXPECT_EQ(SND_PlayOnObject(&record_, kMissing, 100, 1, 1000.0f), nullptr) << "not loaded";
    EXPECT_EQ(SND_PlayAtPoint(at, SND_NO_SOUND, 100, 1, 1000.0f), nullptr);
    // Both flags are reset together afterwards so the zone plays that follow are not blocked.
    g_Match.halted = 1;
    g_Match.inLevel = 1;
    EXPECT_EQ(SND_PlayAtPoint(at, kLoop, 100, 1, 1000.0f), nullptr) << "halted";
    g_Match.halted = 0;
    g_Match.inLevel = 0;
    const SoundZone everywhere[] = {{SND_ZONE_CONSTANT, 0, 0, 0, 0, 0, 0, 0}, {}};
    EXPECT_EQ(SND_PlayInZone(everywhere, kLoop, 100, 2), nullptr) << "a zone loops only for exactly 1";
    EXPECT_EQ(SND_EmitterCount(), 0);
    EXPECT_NE(SND_PlayInZone(everywhere, kLoop, 100, 1), nullptr);
    EXPECT_EQ(SND_EmitterCount(), 1);
}

// Five emitters sit at 90000, far beyond their 1000 range, so none starts. An update visits three
// emitters from the cursor, wrapping from the tail to the head, and leaves the cursor at the next
// unvisited one. The first pass visits e0, e4, e3 and leaves the cursor on e2; the second visits
// e2, e1, e0 and leaves it on e4. Stopping the cursor's emitter moves the cursor to its successor,
// or to the head for the tail; stopping any other emitter leaves it.
TEST_F(PositionalTest, TheUpdateVisitsThreeARoundRobinAndStoppingTheCursorMovesIt) {
    const float far[3] = {90000, 0, 0};
    for (int i = 0; i < 5; ++i)
        SND_PlayAtPoint(far, kLoop, 100, 1, 1000.0f);
    std::vector<SoundEmitter*> list = List();  // newest first: e4 e3 e2 e1 e0
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(g_SndEmitterCursor, list[4]) << "the first one made became the cursor";
    // Every emitter is now brought into range; only those the walk visits start.
    for (SoundEmitter* e : list)
        e->point[0] = 0.0f;
    Listen(0, 0);
    EXPECT_EQ(g_SndEmitterCursor, list[2]) << "e0, then the head e4 and e3 were visited";
    EXPECT_EQ(list[4]->playing + list[0]->playing + list[1]->playing, 3u);
    EXPECT_EQ(list[2]->playing + list[3]->playing, 0u);
    Listen(0, 0);
    EXPECT_EQ(list[2]->playing + list[3]->playing, 2u);
    EXPECT_EQ(g_SndEmitterCursor, list[0]) << "e2, e1, e0 visited: the walk wraps to the head";
    SND_StopEmitter(list[0]);
    EXPECT_EQ(g_SndEmitterCursor, list[1]) << "the cursor's successor";
    SND_StopEmitter(list[4]);
    EXPECT_EQ(g_SndEmitterCursor, list[1]);
    g_SndEmitterCursor = list[3];  // the last one: its successor is the head
    SND_StopEmitter(list[3]);
    EXPECT_EQ(g_SndEmitterCursor, list[1]);
    // Two left: the walk stops when it comes back to where it began.
    EXPECT_EQ(SND_EmitterCount(), 2);
    // With two left, the walk visits each once and leaves the cursor where it began.
    Listen(0, 0);
    EXPECT_EQ(g_SndEmitterCursor, list[1]);
}

// Two emitters are on record_ and one at a point; SND_StopEmittersOf removes only those on the
// record, together with their buffers. Stopping an emitter already removed, stopping nullptr, or
// stopping anything after SND_StopAllEmitters leaves the list as it is and keeps
// g_SndEmittersReady at 1.
TEST_F(PositionalTest, StalePointersAndObjectsThatGoAwayAreSafe) {
    Place(0, 0);
    SoundEmitter* a = SND_PlayOnObject(&record_, kLoop, 100, 1, 1000.0f);
    SoundEmitter* b = SND_PlayOnObject(&record_, kOther, 100, 1, 1000.0f);
    const float at[3] = {0, 0, 0};
    SoundEmitter* c = SND_PlayAtPoint(at, kOther, 100, 1, 1000.0f);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 3);
    SND_StopEmittersOf(&record_);  // the object's record goes away
    EXPECT_EQ(List(), std::vector<SoundEmitter*>{c});
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 1);
    SND_StopEmitter(a);  // held by someone: ignored, no double free
    SND_StopEmitter(static_cast<SoundEmitter*>(nullptr));
    SND_StopAllEmitters();
    EXPECT_EQ(SND_EmitterCount(), 0);
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 0);
    SND_StopEmitter(c);
    EXPECT_EQ(g_SndEmittersReady, 1u) << "stopping everything keeps the list ready";
}

// The listener goes into g_SndListener x and z. An audible case returns 1 with the attenuation for
// its percent; a silent one (percent −1) returns 0 and its attenuation is not checked. Pan is
// written as 0 every time.
TEST_F(PositionalTest, ZoneLevels) {
    const SoundZone ringInside[] = {{SND_ZONE_CONSTANT, 0, 0, 0, 0, 0, 0, 0},
                                    {SND_ZONE_SUB_CIRCLE, 1000, 1000, 300, 0, 1000, 0, 0},
                                    {}};
    const SoundZone square[] = {{SND_ZONE_ADD_RECT, 0, 0, 100, 200, 1100, 400, 0}, {}};
    const SoundZone circle[] = {{SND_ZONE_ADD_CIRCLE, 0, 0, 200, 0, 1200, 0, 0}, {9, 0, 0, 0, 0, 0, 0, 0}, {}};
    const SoundZone flat[] = {{SND_ZONE_ADD_RECT, 0, 0, 100, 100, 100, 500, 0}, {}};
    const struct {
        const char* name;
        const SoundZone* zone;
        float x, z;
        int percent;  // -1 silent
    } cases[] = {
        {"inside the subtracted circle", ringInside, 1000, 1000, -1},
        {"at its inner radius", ringInside, 1300, 1000, -1},
        {"outside its outer radius", ringInside, 2000, 1000, 100},
        {"in its ring: squared fade", ringInside, 1000 + 650, 1000, 67},
        {"inside the rectangle", square, 50, -150, 100},
        {"x excess larger", square, 600, 250, 50},
        {"z excess larger", square, 150, 300, 50},
        {"at the outer edge", square, 1100, 0, -1},
        {"circle: squared ring reaches 0 early", circle, 1100, 0, -1},
        {"circle: inside inner", circle, 150, 0, 100},
        {"circle ring", circle, 700, 0, 100 - 45},
        {"z fade of a thin rectangle", flat, 50, 300, 50},
    };
    for (const auto& c : cases) {
        g_SndListener[0] = c.x;
        g_SndListener[2] = c.z;
        int pan = 5, attenuation = 1;
        EXPECT_EQ(SND_ZoneVolume(c.zone, &pan, &attenuation, 100), c.percent >= 0 ? 1 : 0) << c.name;
        EXPECT_EQ(pan, 0);
        if (c.percent >= 0) {
            EXPECT_EQ(attenuation, SND_PercentToAttenuation(c.percent)) << c.name;
        }
    }
}

// Arming sets each record's next time from the clock, drawing plat::rand in record order, and an
// update plays a record only once the clock is strictly past that time. The every-update record
// then moves its time to now. The zone loop starts once and stays one emitter, and the loop whose
// sound is missing is marked started anyway.
TEST_F(PositionalTest, AmbientRecordsOnTheGameClock) {
    const SoundZone everywhere[] = {{SND_ZONE_CONSTANT, 0, 0, 0, 0, 0, 0, 0}, {}};
    AmbientSound list[] = {
        // every update past the armed time
        {kOther, {0, 0, 0}, 50, 0, 0, 0, 0, 0, 1, 0, 0, nullptr, nullptr},
        // at a point, every 1 to 2 s
        {kOther, {100, 0, 0}, 50, 1000, 1000, 2000, 0, 0, 0, 0, 0, nullptr, nullptr},
        // a zone loop
        {kLoop, {0, 0, 0}, 40, 0, 0, 0, 1, 0, 0, 0, 0, nullptr, everywhere},
        // a loop that cannot start: marked started all the same
        {kMissing, {0, 0, 0}, 40, 0, 0, 0, 1, 0, 1, 0, 0, nullptr, nullptr},
        {SND_NO_SOUND, {0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    };
    // Reseeding with 7 replays the arm's draws: the first belongs to record 0, and the second sets
    // record 1 to 10000 + 1000 + 1000 × draw / 32767.
    plat::srand(7);
    g_GameClock.nowMs = 10000;
    SND_ArmAmbientSounds(list);
    EXPECT_EQ(list[0].nextTime, 10000);
    plat::srand(7);
    plat::rand();  // the first record's draw
    const int draw = plat::rand();
    EXPECT_EQ(list[1].nextTime, 10000 + 1000 + int(1000.0 * draw / 32767.0));
    // The clock still equals the armed 10000, so nothing plays.
    SND_UpdateAmbientSounds(list);
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 0) << "the strict test: not before the clock moves";
    g_GameClock.nowMs = 10001;
    SND_UpdateAmbientSounds(list);
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 2) << "the every-update record and the zone loop";
    ASSERT_NE(list[2].handle, nullptr);
    EXPECT_EQ(list[2].started, 1u);
    EXPECT_EQ(list[3].started, 1u);
    EXPECT_EQ(list[0].nextTime, 10001);
    g_GameClock.nowMs = 10002;
    SND_UpdateAmbientSounds(list);
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 3) << "again, and the loop is not started twice";
    EXPECT_EQ(SND_EmitterCount(), 1);
    // One past the point record's time; the every-update record plays again too, taking the count
    // from 3 to 5.
    g_GameClock.nowMs = list[1].nextTime + 1;
    SND_UpdateAmbientSounds(list);
    EXPECT_EQ(plat::DsoundPlayingBuffers(), 5) << "the point record's turn";
}

// Speech: a tree of every voice set's phrases whose directory names differ in case.
class SpeechTest : public PositionalTest {
protected:
    // Calls SoundTest::SetUp directly, skipping PositionalTest's setup, so no group is loaded. It
    // writes ten voice folders of eleven phrases each, every file a constant of its own value
    // counting up from 100. It then makes twelve NPC bodies, each linked to a character whose
    // playerId is its index.
    void SetUp() override {
        SoundTest::SetUp();
        static const char* const kDirs[] = {"MALE VOICE #1", "male voice #2", "Male Voice #3", "Male Voice #4",
                                            "Male Voice #5", "Male Voice #6", "female voice #1",
                                            "Female Voice #2", "Female Voice #3", "FEMALE VOICE #4"};
        static const char* const kPhrases[] = {"Attack1", "Attack2", "Dying1",  "Dying2",  "NoAmmo1", "NoAmmo2",
                                               "NoAmmo3", "Recoil1", "Recoil2", "Rush1", "Scream1"};
        int value = 100;
        for (const char* dir : kDirs)
            for (const char* phrase : kPhrases)
                PutFile(std::string("Speech\\") + dir + "\\" + phrase + ".aud", dk::AudBytes(Constant(int16_t(value++), 4410)));
        Start();
        g_GameClock = {};
        std::memset(characters_, 0, sizeof characters_);
        std::memset(bods_, 0, sizeof bods_);
        for (int i = 0; i < 12; ++i) {
            bods_[i].classMask = BOD_CLASS_NPC;
            bods_[i].control = &characters_[i];
            characters_[i].playerId = i;
        }
    }
    CharacterControl characters_[12];
    Bod bods_[12];
};

// Phrase 1 lands in slot 1, the second of two free slots, and phrase 3 then takes slot 0. While
// phrase 3 plays, phrase 2 is refused. Once 200 ms have passed, phrase 1 restarts in its own slot,
// leaving slot 0 alone, and phrase 5, finding no free slot, reuses slot 0. Phrases 12 and 0, and
// playerIds 54 and 55, play nothing.
TEST_F(SpeechTest, PhrasesLoadOnDemandADyingCryIsNotCutAndTheSamePhraseRestarts) {
    EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[0], 1), 1);  // voice 0: set 2
    EXPECT_EQ(g_SpeechRows[0].voice, 0);
    EXPECT_STREQ(g_SpeechRows[0].slots[1].entry.fileName, "speech\\Male Voice #2\\Attack1.aud") << "of two free: the second";
    EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[0], 3), 1);
    EXPECT_EQ(g_SpeechRows[0].slots[0].phrase, 3);
    EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[0], 2), 0) << "the dying cry plays on";
    plat::AdvanceVirtualTime(200);  // the cry has ended
    EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[0], 1), 1) << "the same phrase restarts its slot";
    EXPECT_EQ(g_SpeechRows[0].slots[0].phrase, 3);
    EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[0], 5), 1);
    EXPECT_EQ(g_SpeechRows[0].slots[0].phrase, 5) << "no free slot: the first is reused";
    EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[0], 12), 0);
    EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[0], 0), 0);
    characters_[1].playerId = 54;  // voice set 0
    EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[1], 1), 0);
    characters_[1].playerId = 55;
    EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[1], 1), 0);
}

// A character 1600 away returns 0 yet takes row 0 with no phrase loaded. Voices 0 to 6 fill the
// next rows and voice 7 then gets row 0. After 50 ms voice 9 is refused because every row is still
// speaking; 200 ms later voices 9, 10 and 0 take rows 1, 2 and 3, oldest first.
TEST_F(SpeechTest, FarSpeechIsSilentButKeepsItsRowAndANinthVoiceStillSpeaks) {
    characters_[8].transform.m[9] = 1600.0f;
    EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[8], 1), 0);
    EXPECT_EQ(g_SpeechRows[0].voice, 8) << "the row stays assigned";
    EXPECT_EQ(g_SpeechRows[0].slots[1].phrase, 0) << "nothing loaded";
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[i], 1), 1) << i;
    // Every row is taken now (voices 8, 0..6); voice 7 gets the oldest silent row, the far one's.
    EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[7], 1), 1);
    EXPECT_EQ(g_SpeechRows[0].voice, 7);
    plat::AdvanceVirtualTime(50);
    EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[9], 1), 0) << "every row still speaking";
    plat::AdvanceVirtualTime(200);
    EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[9], 1), 1) << "a ninth and tenth voice still sound";
    EXPECT_EQ(g_SpeechRows[1].voice, 9) << "the oldest row, voice 0's";
    EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[10], 11), 1);
    EXPECT_EQ(g_SpeechRows[2].voice, 10);
    EXPECT_EQ(SND_PlayCharacterSpeech(&bods_[0], 1), 1) << "voice 0 comes back in another row";
    EXPECT_EQ(g_SpeechRows[3].voice, 0);
}

}  // namespace
