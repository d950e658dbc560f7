// The receiver under hostile input: a seeded loop sends random byte strings and mutations of
// well-formed messages (indices pushed to their limits and past, bytes flipped, cut short or run
// long) into MSG_Receive over the harness world. Nothing may crash or read outside its buffer (the
// sanitizer build runs this too), and every call that reaches the world names a bod of the world
// and values inside their tables. The seeds are printed so a failure can be replayed.
#include <cstdio>
#include <cstring>
#include <set>

#include "msg_world_fixture.h"
#include "net/msg_catalogue.h"
#include "plat.h"

namespace {
constexpr int kMessages = 100000;
constexpr int kPerWorld = 2000;  // messages before the world is set up afresh

int Random(int below) {
    return plat::rand() % below;
}

// A well-formed message of any type 0x00..0x75 at its layout's length, with small indices.
std::vector<uint8_t> WellFormed() {
    const int type = Random(MSG_TYPE_COUNT);
    std::vector<uint8_t> bytes(size_t(kMsgCatalogue[size_t(type)].minLength), 0);
    bytes[0] = uint8_t(type);
    for (size_t i = 1; i < bytes.size() && i < 5; ++i)
        bytes[i] = uint8_t(Random(9));
    for (size_t i = 4; i + 4 <= bytes.size(); i += 4) {
        const float value = float(Random(2000)) - 500.0f;
        std::memcpy(&bytes[i], &value, 4);
    }
    if (bytes.size() > 19 && Random(2))
        bytes[16] = uint8_t(Random(4));  // a small bone or count
    return bytes;
}

void Mutate(std::vector<uint8_t>* bytes) {
    static const uint8_t kLimits[] = {0, 1, 7, 8, 19, 20, 53, 54, 127, 128, 0xfe, 0xff};
    const int mutations = 1 + Random(4);
    for (int m = 0; m < mutations && !bytes->empty(); ++m) {
        const size_t at = size_t(Random(int(bytes->size())));
        switch (Random(4)) {
        case 0: (*bytes)[at] = kLimits[Random(int(sizeof kLimits))]; break;
        case 1: (*bytes)[at] ^= uint8_t(1 << Random(8)); break;
        case 2: bytes->resize(at + 1); break;
        default: bytes->resize(bytes->size() + size_t(Random(8)), uint8_t(Random(256))); break;
        }
    }
}

std::vector<uint8_t> RandomBytes() {
    std::vector<uint8_t> bytes(size_t(1 + Random(300)));
    for (uint8_t& b : bytes)
        b = uint8_t(Random(256));
    bytes[0] = uint8_t(Random(0x80));
    return bytes;
}

// Values named in a recorded call stay inside their tables.
bool CallIsInRange(const std::string& call) {
    static const std::set<std::string> kBods = {"player0", "player1", "player2", "player3", "player4", "player5",
                                                "player6", "player7", "npc0",    "npc19",   "object"};
    const size_t open = call.find('(');
    if (open == std::string::npos)
        return true;
    const std::string name = call.substr(0, open);
    const std::string args = call.substr(open + 1);
    int a = 0, b = 0, c = 0, d = 0;
    unsigned sound = 0;
    float f[6];
    if (name == "CMB_DetachLimb" || name == "CMB_GibCharacter" || name == "CMB_GibCharacterAt" ||
        name == "CMB_RemoveHead" || name == "CMB_HeadWoundSpray" || name == "ACT_KillCharacterRemote" ||
        name == "SND_PlayCharacterSpeech") {
        const std::string bod = args.substr(0, args.find_first_of(",)"));
        if (!kBods.count(bod))
            return false;
    }
    if (name == "CMB_DetachLimb")
        return std::sscanf(args.c_str(), "%*[^,],%f,%f,%f,%d", &f[0], &f[1], &f[2], &a) == 4 && a >= 0 && a < 3;
    if (name == "SND_PlayCharacterSpeech")
        return std::sscanf(args.c_str(), "%*[^,],%d", &a) == 1 && a >= 1 && a <= 11;
    if (name == "FE_SetPlayerReady" || name == "FE_ClearPlayerReady")
        return std::sscanf(args.c_str(), "%d", &a) == 1 && a >= 0 && a < 8;
    if (name == "FE_MarkCharacterFree")
        return std::sscanf(args.c_str(), "%d", &a) == 1 && a >= 0 && a < 54;
    if (name == "FE_MarkCharacterTaken")
        return std::sscanf(args.c_str(), "%d,%d", &a, &b) == 2 && a >= 0 && a < 54 && b >= 0 && b < 8;
    if (name == "CHAT_ReceiveLine") {
        const size_t comma = call.rfind(',');
        return call.size() - open <= 255 + 8 && std::sscanf(call.c_str() + comma + 1, "%d", &a) == 1 && a >= -1 && a < 8;
    }
    if (name == "EXP_Spawn")
        return std::sscanf(args.c_str(), "%d", &a) == 1 && a >= -1 && a < 5;
    if (name == "EXP_SpawnBoxBurst")
        return std::sscanf(args.c_str(), "%f,%f,%f,%f,%f,%f,%d,0x%x,%d,%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &a,
                           &sound, &c, &d) == 10 &&
               a >= 0 && a <= 100;
    if (name == "WOSpawnFromModel")
        return std::sscanf(args.c_str(), "%d", &a) == 1 && a >= 0 && a < 150;
    return true;
}

class MsgFuzzTest : public MsgWorldTest {};

TEST_F(MsgFuzzTest, SeededMessagesNeverReachOutsideTheirTables) {
    const unsigned seeds[] = {1, 0x5eed, 20261211};
    int sent = 0, applied = 0;
    for (unsigned seed : seeds) {
        std::printf("receiver fuzz seed %u\n", seed);
        for (int n = 0; n < kMessages / int(std::size(seeds)); ++n) {
            if (n % kPerWorld == 0) {
                TearDown();
                SetUp();
                g_Match.settings.gameType = 5;
                g_Match.awaitingLoad = 1;
                WH_SetNetworkGame(n % (2 * kPerWorld) == 0, 0, 8);
                plat::srand(seed * 7919u + unsigned(n));
            }
            std::vector<uint8_t> bytes = Random(4) == 0 ? RandomBytes() : WellFormed();
            if (Random(3))
                Mutate(&bytes);
            if (bytes.empty())
                continue;
            const int sender = Random(10) == 0 ? 8 + Random(92) : Random(8);
            TRC_TraceClear();
            const std::string before = Fingerprint();
            MSG_Receive(sender, kReceiver, bytes.data(), int(bytes.size()));
            ++sent;
            applied += !TRC_TraceLog().empty() || Fingerprint() != before ? 1 : 0;
            for (const std::string& call : TRC_TraceLog())
                ASSERT_TRUE(CallIsInRange(call)) << call << " (seed " << seed << ", message " << n << ")";
            // The receiver clears the announce flag only while it applies a message.
            ASSERT_EQ(g_WOAnnounce, 1);
        }
    }
    std::printf("%d messages, %d of them applied\n", sent, applied);
    EXPECT_GT(sent, kMessages * 9 / 10);
    EXPECT_GT(applied, sent / 10) << "the loop reaches the cases, not only the guards";
}
}  // namespace
