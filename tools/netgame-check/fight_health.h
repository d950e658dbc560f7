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

// "" when a machine's record `v` of a player's health shows the changes of the host's record
// `host` as a machine whose frames may come late does, else what it shows otherwise. netpeer notes
// each player's health once a frame: the falls of two strikes that reach a machine between two of
// its frames show there as one. So `v` may leave out values that the host's record shows within a
// run of falls, each of its falls then whole strikes of `unit` (or down to 0, the last strike
// taking what was left); but it starts and ends where the host's record does, shows no value that
// the host's did not show at that place, and every rise (a player up again) the host's shows.
inline std::string UnlikeTheHosts(const std::vector<int>& v, const std::vector<int>& host, int unit) {
    if (v.empty() || host.empty() || v.front() != host.front())
        return "it does not start where the host's does";
    size_t at = 0;  // the place in the host's record of v's value so far
    for (size_t n = 1; n < v.size(); ++n) {
        const int from = v[n - 1], to = v[n];
        if (to < from && to != 0 && (from - to) % unit != 0)
            return "a fall of " + std::to_string(from - to) + " from " + std::to_string(from) +
                   " is not whole strikes of " + std::to_string(unit);
        // A fall may pass over the host's values that fall on from `from` without a break.
        size_t next = at + 1;
        while (to < from && next < host.size() && host[next] > to && host[next] < host[next - 1])
            ++next;
        if (next >= host.size() || host[next] != to || (next > at + 1 && host[next] >= host[next - 1]))
            return std::to_string(to) + " after " + std::to_string(from) + " the host's did not show";
        at = next;
    }
    if (at + 1 != host.size())
        return "it ends at " + std::to_string(v.back()) + " before the host's end";
    return "";
}

// A machine's record `v` of the player called `name` against the host's record of it: "" when it
// shows the host's as a machine whose frames may come late does (UnlikeTheHosts), else what is
// wrong.
inline std::string AsTheHostsShows(const std::vector<int>& v, const std::vector<int>& host, int unit,
                                   const std::string& name) {
    if (const std::string unlike = UnlikeTheHosts(v, host, unit); !unlike.empty())
        return name + " showed health " + HealthText(v) + ", the host " + HealthText(host) + ": " + unlike;
    return "";
}

// A machine's record of player `index` in `seen`, none when it has no record.
inline std::vector<int> RecordOf(const std::map<int, std::vector<int>>& seen, int index) {
    const auto record = seen.find(index);
    return record == seen.end() ? std::vector<int>{} : record->second;
}

// --fight kick: "" when a machine's players went through the kicks' health changes, else what is
// wrong: on the host's machine the host's player from full health down by a kick's 6 at each
// change, at least two, never down; on every machine the host's changes (two kicks' falls may show
// as one where a frame came late) and the client's player never hurt.
inline std::string KickHealthMisses(const std::map<int, std::vector<int>>& seen,
                                    const std::map<int, std::vector<int>>& hostSeen) {
    constexpr int kKick = 6;
    const std::vector<int> v = RecordOf(seen, 0), h = RecordOf(hostSeen, 0);
    if (const std::string striker = StrikerUnhurt(seen); !striker.empty())
        return striker;
    bool kicks = h.size() >= 3 && h.front() == 64;
    for (size_t n = 1; kicks && n < h.size(); ++n)
        kicks = h[n] == h[n - 1] - kKick && h[n] > 0;
    if (!kicks)
        return "player 0 (the host's) showed health " + HealthText(h) +
               " on the host, not 64 and two kicks of 6 or more";
    return AsTheHostsShows(v, h, kKick, "player 0 (the host's)");
}

// --fight blow: "" when a machine's players went through the axe fight's health changes, else
// what is wrong: on the host's machine the host's player from full health down by an axe blow's
// damage at each change (the last to 0), down and up again at full health; on every machine the
// host's changes (two blows' falls may show as one where a frame came late) and the client's
// player never hurt.
inline std::string BlowHealthMisses(const std::map<int, std::vector<int>>& seen,
                                    const std::map<int, std::vector<int>>& hostSeen) {
    constexpr int kAxe = 12;  // the axe's damage (the game's object table)
    const std::vector<int> v = RecordOf(seen, 0), h = RecordOf(hostSeen, 0);
    if (const std::string striker = StrikerUnhurt(seen); !striker.empty())
        return striker;
    const auto down = std::find(h.begin(), h.end(), 0);
    bool blows = h.size() >= 4 && h.front() == 64 && down != h.end() && down + 2 == h.end() && h.back() == 64;
    for (auto at = h.begin() + 1; blows && at <= down; ++at)
        blows = *at == std::max(0, *(at - 1) - kAxe);
    if (!blows)
        return "player 0 (the host's) showed health " + HealthText(h) + " on the host, not 64, blows of " +
               std::to_string(kAxe) + " down to 0 and 64 again";
    return AsTheHostsShows(v, h, kAxe, "player 0 (the host's)");
}

// --fight host-blow and host-kick: "" when a machine showed the client's player struck as the host
// showed it, else what is wrong. The host's machine: from full health, down by the strike's damage
// (the axe's 12, the kick's 6) at least twice at a time when no zombie held it (`hostHeld`, the
// host's count of the falls it saw while a zombie held the player: bites, 6 each), and with the
// axe down to 0 and up again at full health. Every machine: the host's changes, where a frame that
// came late may show the falls of two strikes or bites as one (whole bites of 6: a kick is one, a
// blow two).
inline std::string HostStrikeHealthMisses(const std::map<int, std::vector<int>>& seen,
                                          const std::map<int, int>& hostHeld,
                                          const std::map<int, std::vector<int>>& hostSeen, bool axe) {
    constexpr int kBite = 6;
    const int damage = axe ? 12 : 6;  // the axe's and the kick's damage (the game's tables)
    const std::vector<int> v = RecordOf(seen, 1), h = RecordOf(hostSeen, 1);
    int strikes = 0;
    for (size_t n = 1; n < h.size(); ++n)
        strikes += h[n] == h[n - 1] - damage ? 1 : 0;
    const auto bites = hostHeld.find(1);
    if (!axe && bites != hostHeld.end())
        strikes -= bites->second;
    // Down to 0 and up again at full health: the zombies may bite the risen player before the
    // digest is written (later on a busy machine), which the host's own changes show alike.
    const auto zero = std::find(h.begin(), h.end(), 0);
    const bool down = zero != h.end() && zero + 1 != h.end() && zero[1] == 64;
    if (h.empty() || h.front() != 64 || strikes < 2 || (axe && !down))
        return "player 1 (the client's) showed health " + HealthText(h) + " on the host" +
               (bites == hostHeld.end() ? std::string() : " (" + std::to_string(bites->second) + " falls while held)") +
               ", not 64 and two strikes of " + std::to_string(damage) + (axe ? ", down to 0 and 64 again" : "");
    return AsTheHostsShows(v, h, kBite, "player 1 (the client's)");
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
