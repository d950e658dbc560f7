// worldsim's positional sounds (see sounds.h).
#include "sounds.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "datakit/aud.h"
#include "datakit/bytes.h"
#include "plat.h"
#include "win32.h"
#include "common/app_services.h"
#include "common/game_clock.h"
#include "shell/snd.h"
#include "shell/snd_device.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/snd_pos.h"
#include "scenario.h"

namespace {

// Eight zone tables, indexed by a zone command's first number. SimStartSounds ends each table with
// a default SoundZone. Ambient entries and zone emitters keep pointers from `.data()`, so a table
// must not grow once those pointers are handed out.
constexpr int kZoneTables = 8;
std::vector<SoundZone> g_SimZones[kZoneTables];
// The armed ambient list ends with an entry whose sound is SND_NO_SOUND. Its `.data()` goes to
// SND_ArmAmbientSounds at start and to SND_UpdateAmbientSounds on every frame.
std::vector<AmbientSound> g_SimAmbience;
// Emitters in the order loop events made them, so index K is the K of a later "stop emitterK". A
// loop that made nothing still takes a slot as null, and a stop nulls its slot rather than erasing
// it, so later indices never shift.
std::vector<SoundEmitter*> g_SimEmitters;
// The last "sound ..." line built, so a frame only reports when something changed.
std::string g_SimLastSoundLine;
bool g_SimSoundsOn = false;

// Reads one word as an integer in any base `strtol` accepts with base 0: "0x20004" gives 131076
// and "12" gives 12. Values from -1 to 0x12FFFF are kept, and all of them fit a float exactly
// because they are below 2^24.
bool SoundReadId(std::istringstream& words, float* out) {
    std::string word;
    if (!(words >> word))
        return false;
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 0);
    // A nonzero `*end` means characters followed the number, as in "12a".
    if (*end || value < -1 || value > 0x12FFFF)
        return false;
    *out = float(value);
    return true;
}

// `required` and `allowed` count the whole vector, including values already in it. The ambient
// command arrives here holding its id, so it asks for 10 to 11 in total, which is 9 or 10 more
// numbers.
bool SoundReadFloats(std::istringstream& words, size_t required, size_t allowed, std::vector<float>* out) {
    float value;
    while (out->size() < allowed && words >> value) {
        // Written as a negated range test so that NaN also fails.
        if (!(value >= -1e9f && value <= 1e9f))
            return false;
        out->push_back(value);
    }
    std::string rest;
    // Succeeds when at least `required` values were read and a further read of a word fails.
    return out->size() >= required && !(words >> rest);
}

// A placeholder: a steady level that a capture or the mixer shows, `ms` long at 22050 Hz.
std::vector<uint8_t> SoundPlaceholder(int ms) {
    dk::AudSound sound;
    sound.channels = 1;
    sound.rate = 22050;
    sound.bits = 16;
    dk::Bytes b;
    // 22050 * ms / 1000 mono 16-bit samples: 1000 ms gives 22050 and 600 ms gives 13230.
    for (int i = 0; i < 22050 * ms / 1000; ++i)
        b.i16(int16_t(1000));
    sound.data = b.data;
    return dk::AudBytes(sound);
}

// Game paths use backslashes: "speech\Male Voice #1\Attack1.aud" becomes "speech/Male Voice
// #1/Attack1.aud" under the working directory, and its folder is created first. If the file cannot
// be opened, nothing is written and nothing is reported.
void SoundPutFile(const std::string& gamePath, const std::vector<uint8_t>& bytes) {
    std::string path = gamePath;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Passes every message to default handling. The window it serves is handed to SND_InitDevice.
LRESULT SimSoundWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

// `*known` becomes false only for a command that is none of the three, which lets the caller tell
// an unknown command from a sound command that did not read. A zone takes exactly 8 numbers, the
// first a table index from 0 to 7.
bool SimReadSoundCommand(const std::string& command, std::istringstream& words, Scenario* s, bool* known) {
    *known = true;
    std::vector<float> n;
    if (command == "sounds") {
        s->sounds = true;
        std::string rest;
        return !(words >> rest);
    }
    if (command == "zone") {
        if (!SoundReadFloats(words, 8, 8, &n) || n[0] < 0 || n[0] >= kZoneTables)
            return false;
        s->zoneShapes.push_back(n);
        return true;
    }
    if (command == "ambient") {
        float id;
        if (!SoundReadId(words, &id))
            return false;
        n.push_back(id);
        if (!SoundReadFloats(words, 10, 11, &n))
            return false;
        if (n.size() > 10 && (n[10] < 0 || n[10] >= kZoneTables))
            return false;
        // The ambient's fifth value, n[4], is its volume.
        if (n[4] < 0 || n[4] > 100)  // volume in percent
            return false;
        s->ambients.push_back(n);
        return true;
    }
    *known = false;
    return false;
}

bool SimIsSoundEvent(const std::string& what) {
    return what == "loop" || what == "stop" || what == "speak" || what == "voice";
}

// `who` is the first word. For stop it must begin with "emitter", and the digits after it are read
// when the event runs. Speak and voice take exactly one number.
bool SimReadSoundEvent(ScenarioEvent* e, std::istringstream& words) {
    if (!(words >> e->who))
        return false;
    if (e->what == "stop") {
        std::string rest;
        return e->who.rfind("emitter", 0) == 0 && !(words >> rest);
    }
    if (e->what == "speak" || e->what == "voice")
        return SoundReadFloats(words, 1, 1, &e->numbers);
    // loop BOD ID VOLUME RADIUS | loop point X Y Z ID VOLUME RADIUS | loop zone N ID VOLUME
    std::vector<float> n;
    // Any `who` other than point or zone is taken as a bod name, and whether it exists is only
    // checked when the event runs.
    if (e->who == "point")
        for (int k = 0; k < 3; ++k) {
            float v;
            if (!(words >> v) || !(v >= -1e9f && v <= 1e9f))
                return false;
            n.push_back(v);
        }
    if (e->who == "zone") {
        float v;
        if (!(words >> v) || !(v >= 0 && v < kZoneTables))
            return false;
        n.push_back(v);
    }
    float id;
    if (!SoundReadId(words, &id))
        return false;
    n.push_back(id);
    // Volume sits right after the id. For point, n is x y z id (4 values), so volume is n[4] and
    // the total is 6. For zone, n is N id, so volume is n[2] and the total is 3. For a bod, volume
    // is n[1] and the total is 3.
    const size_t volumeAt = n.size();
    const size_t total = n.size() + (e->who == "zone" ? 1 : 2);
    if (!SoundReadFloats(words, total, total, &n) || n[volumeAt] < 0 || n[volumeAt] > 100)
        return false;
    e->numbers = n;
    return true;
}

// All state is reset even when sounds are off, so nothing carries over from an earlier run.
void SimStartSounds(const Scenario& s) {
    g_SimEmitters.clear();
    g_SimLastSoundLine.clear();
    g_SimSoundsOn = s.sounds;
    for (auto& zone : g_SimZones)
        zone.clear();
    g_SimAmbience.clear();
    if (!s.sounds)
        return;
    WNDCLASSEXA cls = {};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = SimSoundWindowProc;
    cls.lpszClassName = "WorldsimSound";
    RegisterClassExA(&cls);
    // The shell's main-window global gets this hidden popup, and SND_InitDevice is given it below.
    g_MainWindow = CreateWindowExA(0, "WorldsimSound", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    // Level 0 loads groups 1 and 2, and level 5 loads groups 1 and 7.
    const int groups[2] = {1, s.level + 2};
    for (int g : groups)
        for (SoundEntry* entry = g_SoundGroups[g].entries + 1; entry->fileName; ++entry)
            SoundPutFile(entry->fileName, SoundPlaceholder(1000));
    static const char* const kDirs[] = {"Male Voice #1",   "Male Voice #2",   "Male Voice #3",   "Male Voice #4",
                                        "Male Voice #5",   "Male Voice #6",   "Female Voice #1", "Female Voice #2",
                                        "Female Voice #3", "Female Voice #4"};
    static const char* const kPhrases[] = {"Attack1", "Attack2", "Dying1",  "Dying2", "NoAmmo1", "NoAmmo2",
                                           "NoAmmo3", "Recoil1", "Recoil2", "Rush1",  "Scream1"};
    for (const char* dir : kDirs)
        for (const char* phrase : kPhrases)
            SoundPutFile(std::string("speech\\") + dir + "\\" + phrase + ".aud", SoundPlaceholder(phrase[0] == 'D' ? 600 : 200));
    SND_InitDevice(g_MainWindow);
    for (int g : groups)
        SND_LoadGroup(SND_MakeId(uint32_t(g), 0));
    for (const std::vector<float>& z : s.zoneShapes)
        g_SimZones[int(z[0])].push_back(SoundZone{uint32_t(z[1]), z[2], z[3], z[4], z[5], z[6], z[7], 0});
    // Each table, even an empty one, gets its terminator after all its shapes, so `.data()` is
    // always a terminated list.
    for (auto& zone : g_SimZones)
        zone.push_back(SoundZone{});
    for (const std::vector<float>& a : s.ambients) {
        AmbientSound r = {};
        r.sound = SoundId(int32_t(a[0]));
        r.position[0] = a[1];
        r.position[1] = a[2];
        r.position[2] = a[3];
        r.volume = int32_t(a[4]);
        r.radius = a[5];
        r.minDelay = int32_t(a[6]);
        r.maxDelay = int32_t(a[7]);
        r.looping = uint32_t(a[8]);
        r.unpositioned = uint32_t(a[9]);
        r.zone = a.size() > 10 ? g_SimZones[int(a[10])].data() : nullptr;
        g_SimAmbience.push_back(r);
    }
    AmbientSound end = {};
    end.sound = SND_NO_SOUND;
    g_SimAmbience.push_back(end);
    SND_ArmAmbientSounds(g_SimAmbience.data());
}

void SimSoundEvent(const ScenarioEvent& e, const std::map<std::string, Bod*>& bods, std::vector<std::string>* lines) {
    auto found = bods.find(e.who);
    Bod* bod = found == bods.end() ? nullptr : found->second;
    char line[160];
    if (e.what == "stop") {
        // Skips the 7 characters of "emitter". An index outside the list only reports. Slot K is
        // nulled, not removed.
        const size_t k = size_t(std::atoi(e.who.c_str() + 7));
        if (k < g_SimEmitters.size()) {
            SND_StopEmitter(g_SimEmitters[k]);
            g_SimEmitters[k] = nullptr;
        }
        std::snprintf(line, sizeof line, "stopped %s, %d left", e.who.c_str(), SND_EmitterCount());
        lines->push_back(line);
        return;
    }
    if (e.what == "voice" || e.what == "speak") {
        CharacterControl* c = BOD_CharacterOf(bod);
        if (!c) {
            lines->push_back("(no character " + e.who + ")");
            return;
        }
        if (e.what == "voice") {
            // Voice only sets the character's voice and writes no line.
            c->playerId = int32_t(e.numbers[0]);
            return;
        }
        const int result = SND_PlayCharacterSpeech(bod, int(e.numbers[0]));
        int row = -1;
        // With no break, row ends as the last row whose voice matches, or -1 if none does.
        for (int r = 0; r < SND_VOICE_ROWS; ++r)
            if (g_SpeechRows[r].voice == c->playerId)
                row = r;
        std::snprintf(line, sizeof line, "speech %s voice %d phrase %d -> %d row %d", e.who.c_str(), c->playerId,
                      int(e.numbers[0]), result, row);
        lines->push_back(line);
        return;
    }
    const std::vector<float>& n = e.numbers;
    SoundEmitter* made = nullptr;
    if (e.who == "point") {
        // n.data() supplies the point's x y z. The id, volume and radius follow at n[3], n[4] and
        // n[5].
        made = SND_PlayAtPoint(n.data(), SoundId(n[3]), int(n[4]), 1, n[5]);
    } else if (e.who == "zone") {
        made = SND_PlayInZone(g_SimZones[int(n[0])].data(), SoundId(n[1]), int(n[2]), 1);
    } else if (bod) {
        made = SND_PlayOnObject(bod->control, SoundId(n[0]), int(n[1]), 1, n[2]);
    } else {
        lines->push_back("(no bod " + e.who + ")");
        return;
    }
    // The index printed is the size before the push, which is the K a later stop uses.
    std::snprintf(line, sizeof line, "emitter%zu %s playing %u", g_SimEmitters.size(), made ? "made" : "none",
                  made ? made->playing : 0u);
    lines->push_back(line);
    g_SimEmitters.push_back(made);
}

void SimSoundFrame(std::vector<std::string>* lines) {
    if (!g_SimSoundsOn)
        return;
    float listener[3] = {0, 0, 0};
    // The listener is elements 9 to 11 of the focus character's transform, or the origin when
    // there is none.
    if (CharacterControl* c = BOD_CharacterOf(g_FocusBod))
        for (int k = 0; k < 3; ++k)
            listener[k] = c->transform.m[9 + k];
    SND_UpdateEmitters(listener);
    SND_UpdateAmbientSounds(g_SimAmbience.data());
    std::string line = "sound";
    for (size_t k = 0; k < g_SimEmitters.size(); ++k) {
        // A recorded emitter is reported only while it is still linked from g_SndEmitterHead, so
        // stopped, finished and null ones drop out.
        for (SoundEmitter* e = g_SndEmitterHead; e; e = e->next)
            if (e == g_SimEmitters[k]) {
                // Stays -10000 unless a playing emitter has a slot with a buffer to ask.
                LONG volume = -10000;
                if (e->playing && e->slot && e->slot->buffer)
                    e->slot->buffer->GetVolume(&volume);
                line += " emitter" + std::to_string(k) + (e->playing ? "@" + std::to_string(volume) : "-");
            }
    }
    line += " buffers " + std::to_string(plat::DsoundPlayingBuffers());
    if (line != g_SimLastSoundLine)
        lines->push_back(line);
    g_SimLastSoundLine = line;
}

void SimStopSounds() {
    if (!g_SimSoundsOn)
        return;
    // The device is shut down before the window it was given is destroyed. Zones and ambience are
    // left for the next SimStartSounds to clear.
    SND_ShutdownDevice();
    if (g_MainWindow)
        DestroyWindow(g_MainWindow);
    g_MainWindow = nullptr;
    g_SimEmitters.clear();
    g_SimSoundsOn = false;
}
