// netgame-check's reading of the fights' health records: each machine's record of each player's
// health, as netpeer wrote it ("health I H1 H2 ..."), judged by what the fight must show and by the
// host's own record.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

inline std::string HealthText(const std::vector<int>& seen) {
    std::string text;
    for (const int h : seen)
        text += (text.empty() ? "" : " ") + std::to_string(h);
    return text;
}

// --fight: "" when a machine's players went through the fight's health changes, else what is
// wrong: the victim's player hurt, down and up again; the killer's never down (when the client
// kills, hurt by the host's one shot: below full from its first change on).
inline std::string FightHealthMisses(const std::map<int, std::vector<int>>& seen, bool hostKills) {
    const int victimIndex = hostKills ? 1 : 0, survivorIndex = 1 - victimIndex;
    const auto victim = seen.find(victimIndex), survivor = seen.find(survivorIndex);
    const std::vector<int> none;
    const std::vector<int>& s = survivor == seen.end() ? none : survivor->second;
    const std::vector<int>& v = victim == seen.end() ? none : victim->second;
    const std::string survivorName = hostKills ? "player 0 (the host's)" : "player 1 (the client's)";
    const std::string victimName = hostKills ? "player 1 (the client's)" : "player 0 (the host's)";
    const bool survived = !s.empty() && s.front() == 64 && (hostKills || s.size() >= 2) &&
                          std::all_of(s.begin() + 1, s.end(), [&](int h) { return h > 0 && (hostKills || h < 64); });
    if (!survived)
        return survivorName + " showed health " + HealthText(s) + (hostKills ? ", down" : ", not hurt and alive");
    const auto down = std::find(v.begin(), v.end(), 0);
    const bool hurtFirst = down != v.end() && std::any_of(v.begin(), down, [](int h) { return h > 0 && h < 64; });
    if (!hurtFirst || v.back() != 64)
        return victimName + " showed health " + HealthText(v) + ", not hurt, down and up again";
    return "";
}

// The fights' health lines of a machine: "" when the client's player (index 1) showed 64 alone,
// else what it showed.
inline std::string StrikerUnhurt(const std::map<int, std::vector<int>>& seen) {
    const auto striker = seen.find(1);
    const std::vector<int> k = striker == seen.end() ? std::vector<int>{} : striker->second;
    return k == std::vector<int>{64} ? ""
                                     : "player 1 (the client's) showed health " + HealthText(k) + ", not 64 alone";
}

// "" when the host's player's health changes `v` on a machine are those the host's machine showed.
inline std::string SameAsTheHosts(const std::vector<int>& v,
                                  const std::map<int, std::vector<int>>& hostSeen) {
    const auto host = hostSeen.find(0);
    if (host == hostSeen.end() || host->second != v)
        return "player 0 (the host's) showed health " + HealthText(v) + ", the host " +
               (host == hostSeen.end() ? std::string("none") : HealthText(host->second));
    return "";
}

// --fight kick: "" when a machine's players went through the kicks' health changes, else what is
// wrong: the host's player from full health down by a kick's 6 at each change, at least two, never
// down, the same changes as the host's machine showed; the client's player never hurt.
inline std::string KickHealthMisses(const std::map<int, std::vector<int>>& seen,
                                    const std::map<int, std::vector<int>>& hostSeen) {
    constexpr int kKick = 6;
    const auto kicked = seen.find(0);
    const std::vector<int> v = kicked == seen.end() ? std::vector<int>{} : kicked->second;
    if (const std::string striker = StrikerUnhurt(seen); !striker.empty())
        return striker;
    bool kicks = v.size() >= 3 && v.front() == 64;
    for (size_t n = 1; kicks && n < v.size(); ++n)
        kicks = v[n] == v[n - 1] - kKick && v[n] > 0;
    if (!kicks)
        return "player 0 (the host's) showed health " + HealthText(v) + ", not 64 and two kicks of 6 or more";
    return SameAsTheHosts(v, hostSeen);
}

// --fight blow: "" when a machine's players went through the axe fight's health changes, else
// what is wrong: the host's player from full health down by an axe blow's damage at each change
// (the last to 0), down and up again at full health, the same changes as the host's machine
// showed; the client's player never hurt.
inline std::string BlowHealthMisses(const std::map<int, std::vector<int>>& seen,
                                    const std::map<int, std::vector<int>>& hostSeen) {
    constexpr int kAxe = 12;  // the axe's damage (the game's object table)
    const auto victim = seen.find(0);
    const std::vector<int> v = victim == seen.end() ? std::vector<int>{} : victim->second;
    if (const std::string striker = StrikerUnhurt(seen); !striker.empty())
        return striker;
    const auto down = std::find(v.begin(), v.end(), 0);
    bool blows = v.size() >= 4 && v.front() == 64 && down != v.end() && down + 2 == v.end() && v.back() == 64;
    for (auto h = v.begin() + 1; blows && h <= down; ++h)
        blows = *h == std::max(0, *(h - 1) - kAxe);
    if (!blows)
        return "player 0 (the host's) showed health " + HealthText(v) + ", not 64, blows of " +
               std::to_string(kAxe) + " down to 0 and 64 again";
    return SameAsTheHosts(v, hostSeen);
}

// --fight host-blow and host-kick: "" when a machine showed the client's player struck as the host
// showed it, else what is wrong: from full health, down by the strike's damage (the axe's 12, the
// kick's 6) at least twice at a time when no zombie held it (a held player's falls are bites, 6
// each), and with the axe down to 0 and up again at full health; every change the same
// as the host's machine showed.
inline std::string HostStrikeHealthMisses(const std::map<int, std::vector<int>>& seen,
                                          const std::map<int, int>& held,
                                          const std::map<int, std::vector<int>>& hostSeen, bool axe) {
    const int damage = axe ? 12 : 6;  // the axe's and the kick's damage (the game's tables)
    const auto victim = seen.find(1);
    const std::vector<int> v = victim == seen.end() ? std::vector<int>{} : victim->second;
    int strikes = 0;
    for (size_t n = 1; n < v.size(); ++n)
        strikes += v[n] == v[n - 1] - damage ? 1 : 0;
    const auto bites = held.find(1);
    if (!axe && bites != held.end())
        strikes -= bites->second;
    // Down to 0 and up again at full health: the zombies may bite the risen player before the
    // digest is written (later on a busy machine), which the host's own changes show alike.
    const auto zero = std::find(v.begin(), v.end(), 0);
    const bool down = zero != v.end() && zero + 1 != v.end() && zero[1] == 64;
    if (v.empty() || v.front() != 64 || strikes < 2 || (axe && !down))
        return "player 1 (the client's) showed health " + HealthText(v) +
               (bites == held.end() ? std::string() : " (" + std::to_string(bites->second) + " falls while held)") +
               ", not 64 and two strikes of " + std::to_string(damage) + (axe ? ", down to 0 and 64 again" : "");
    const auto host = hostSeen.find(1);
    if (host == hostSeen.end() || host->second != v)
        return "player 1 (the client's) showed health " + HealthText(v) + ", the host " +
               (host == hostSeen.end() ? std::string("none") : HealthText(host->second));
    return "";
}

// --fight guns: "" when a machine's players went through the fight's health changes: the host's
// player hurt by the pistol's one hit (48), down at the shotgun's and perhaps up again, the same
// as the host's machine showed; the client's player never hurt.
inline std::string GunsHealthMisses(const std::map<int, std::vector<int>>& seen,
                                    const std::map<int, std::vector<int>>& hostSeen) {
    if (const std::string striker = StrikerUnhurt(seen); !striker.empty())
        return striker;
    const auto victim = seen.find(0);
    const std::vector<int> v = victim == seen.end() ? std::vector<int>{} : victim->second;
    if (v != std::vector<int>{64, 16, 0} && v != std::vector<int>{64, 16, 0, 64})
        return "player 0 (the host's) showed health " + HealthText(v) + ", not 64 16 0 (and 64 again)";
    return SameAsTheHosts(v, hostSeen);
}
