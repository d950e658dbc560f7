// The test server (see gics_server.h). All its records live under one mutex; the library calls
// its handler on the io thread, and the commands and the delayed answers run on the caller's.
#include "gics_server.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "krcgame_join.h"
#include "krmc.h"
#include "krnetdb.h"
#include "krrq_sess.h"
#include "krstatus.h"
#include "krxdr.h"
#include "krxdrtypes.h"
#include "lobbex_exports.h"

namespace gics {

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Context tags handed to Listen and cast back in Handler to tell listeners apart. A gulp's
// listeners get kGulpBase plus the gulp's index in gulps, so tag - kGulpBase indexes gulps. For
// example, the third gulp created (index 2) answers on tag 18.
enum : uintptr_t { kJoinListener = 1, kGameListener = 2, kGulpBase = 16 };

// Request codes matched against the code the session layer passes to Handler. kCodeJoin and
// kCodeLeave also go out as notifications to game sessions through Notify.
constexpr uint32_t kCodeDataOut = 0, kCodeDataIn = 1, kCodeJoin = 16, kCodeLeave = 17, kCodeEnum = 18,
                   kCodeQuery = 19, kCodeEnable = 20, kCodeDisable = 21, kCodeCreate = 22, kCodeGulpEnum = 23,
                   kCodeFind = 24, kCodeGulpQuery = 25, kCodeServerEnum = 28, kCodeServerFind = 29,
                   kCodeServerQuery = 30, kCodePing = 2032;
// Request statuses; 0 is success everywhere in this file.
constexpr uint32_t kStatusFailed = 1, kStatusExists = 12;

// One joined player, keyed in players by addr. number holds the join word.
struct Player {
    uint32_t addr;
    std::string name;
    uint32_t number;
    // Set when the game listener reports the session opened, and again on every game request from
    // this player. Closed compares against it before dropping the player.
    KRSESS_HNDL* game = nullptr; // the game session, once open
    // Toggled by the enable and disable requests; only players with it set, and with a game
    // session, receive join and leave notices.
    bool notify = false;
};

// One session joined to a gulp.
struct Member {
    uint32_t addr;
    KRSESS_HNDL* session;
    // Each pair records a sender and a length. payloads holds those messages' bytes back to back
    // in the same order, so SendBatch can pack them as one message.
    std::vector<KRMC_RXPAIR> batch; // messages waiting to be sent to this member
    Bytes payloads;
};

// A relay group. addr is kFirstGulpAddr plus the gulp's index when created, matching the tag its
// listeners carry.
struct Gulp {
    uint32_t addr;
    std::string name;
    KRGICS_GULP_STYLE style{};
    std::vector<Member> members;
};

// An answer held back by Answer. Tick completes it once due passes, and Stop completes it without
// a response.
struct Delayed {
    KRSESS_HNDL* session;
    KRREQ_HNDL* request;
    uint32_t status;
    Bytes reply;
    Clock::time_point due;
};

// Completion for the fire-and-forget notifications; any answer is ignored.
void NoCompletion(KRSESS_HNDL*, uint32_t, uint8_t*, uint32_t, void*) {}

// The wire records of server records, with the data bytes and texts they point into.
struct ServerInfos {
    std::vector<std::string> data;
    std::vector<KRSERVER_INFO> list;
    // The data strings are all built first, into reserved room, so the vector never reallocates
    // once list takes pointers into it. name and text point into records, which must outlive this
    // object. The filler bytes count up from 0 and wrap, so three data bytes are 0, 1, 2.
    explicit ServerInfos(const std::vector<ServerRecord>& records) {
        data.reserve(records.size());
        for (const ServerRecord& r : records) {
            std::string bytes(r.dataBytes, '\0');
            for (uint32_t i = 0; i < r.dataBytes; ++i) bytes[i] = (char)(i % 251);
            data.push_back(std::move(bytes));
        }
        for (size_t i = 0; i < records.size(); ++i) {
            const ServerRecord& r = records[i];
            KRSERVER_INFO info{};
            info.text = const_cast<char*>(r.text.c_str());
            info.number = r.number;
            info.address = r.addr;
            info.tlAddress.family = KRTL_TCP;
            info.name = const_cast<char*>(r.name.c_str());
            info.dataLength = r.dataBytes;
            info.data = data[i].data();
            list.push_back(info);
        }
    }
};

// Returns an empty vector when encoding fails. The buffer is freed on both paths, and Answer turns
// an empty reply into no body.
Bytes Encode(xdrproc_t routine, void* record) {
    char* bytes = nullptr;
    uint32_t length = 0;
    Bytes out;
    if (KrGameEncode(routine, record, &bytes, &length)) out.assign(bytes, bytes + length);
    std::free(bytes);
    return out;
}

// Needs an even length, and each pair must be consumed whole by strtoul, so "0aff" gives {0x0a,
// 0xff} while "0g" fails. Empty text gives an empty body and true.
bool ParseHex(const std::string& text, Bytes* out) {
    out->clear();
    if (text.size() % 2) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const unsigned long v = std::strtoul(pair.c_str(), &end, 16);
        if (*end) return false;
        out->push_back((uint8_t)v);
    }
    return true;
}

// Opens one listening session on a single local address, with the tag as the handler's context.
KRSESS_HNDL* Listen(const KRTLADDR& local, uintptr_t tag, KRSREQ_HNDLR handler) {
    return KrSessOpenEx(1, &local, nullptr, handler, reinterpret_cast<void*>(tag), (uint32_t)KRSESS_OPTID_END);
}

}  // namespace

// Everything the handler and the commands share. Every field except the atomic counters is touched
// only while lock is held.
struct Server::State {
    Options options;
    std::function<void(const std::string&)> log;
    std::mutex lock;
    uint16_t port = 0;
    std::vector<KRSESS_HNDL*> listeners;
    std::map<uint32_t, Player> players;
    std::vector<Gulp> gulps;
    // Faults.
    bool rejectJoin = false, badJoinReply = false, findNullOnce = false;
    // Below zero means no forced status; the create-status command sets a status that every later
    // create returns.
    int createStatus = -1;
    // Request codes that are completed with no response, on any listener.
    std::map<uint32_t, bool> drop;
    // Game message types (a message's first byte) that the relay drops instead of passing on.
    std::set<uint32_t> dropTypes;
    // Per-code delay in milliseconds, used by Answer.
    std::map<uint32_t, uint32_t> delayMs;
    std::vector<Delayed> delayed;
    // The status tree: the root is this server ("gics"), with a child for each session a peer
    // opened and a connector "relay" standing for the GULP relay's own node.
    KRST_NODE_HNDL* relayNode = nullptr;
    // What the summary counts.
    std::atomic<uint64_t> requests{0}, joined{0}, relayed{0};

    // vsnprintf cuts a line to 511 characters before it reaches the log callback.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char line[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        log(line);
    }

    // A loopback address on the port Start read back from its first listener. A nonzero word
    // qualifies it, so the game listeners and each gulp share the port but differ by address word.
    KRTLADDR Local(uint16_t family, uint32_t word) const {
        KRTLADDR plain{};
        plain.family = family;
        plain.port = htons(port);
        plain.addr = htonl(INADDR_LOOPBACK);
        return word ? KrQualifiedTlAddr(word, plain) : plain;
    }

    // Answers now or after the delay the command set for this code (lock held).
    void Answer(KRSESS_HNDL* session, KRREQ_HNDL* request, uint32_t code, uint32_t status, const Bytes& reply) {
        // A delay is keyed by request code and copies the reply. After "delay 16 500", for
        // example, a successful join is answered on the first Tick at least 500 ms later.
        auto d = delayMs.find(code);
        if (d != delayMs.end()) {
            delayed.push_back({session, request, status, reply, Clock::now() + std::chrono::milliseconds(d->second)});
            return;
        }
        KrSReqComplete(session, request, status, reply.empty() ? nullptr : reply.data(), (uint32_t)reply.size());
    }

    // Sends the encoded player record to every other player who enabled notices and has a game
    // session; no answer is awaited.
    void Notify(uint32_t code, const Player& about) {
        KRGICS_CLIENT_INFO info{about.addr, about.number, const_cast<char*>(about.name.c_str())};
        const Bytes body = Encode(KRXDR_CAST(xdr_KRGICS_CLIENT_INFO), &info);
        for (auto& [addr, p] : players)
            if (addr != about.addr && p.notify && p.game)
                KrCReq(p.game, code, body.data(), (uint32_t)body.size(), NoCompletion, nullptr);
    }

    // Linear search; null when no gulp has the address.
    Gulp* GulpByAddr(uint32_t addr) {
        for (Gulp& g : gulps)
            if (g.addr == addr) return &g;
        return nullptr;
    }

    // The style is copied into a local so the pointer stays valid during Encode, and a zero style
    // word sends no style at all. nullIp zeroes the address for the find-null-ip-once fault.
    Bytes GulpInfo(const Gulp& g, bool nullIp) {
        KRGICS_GULP_INFO info{};
        info.styleWord = (uint32_t)g.style.style;
        info.word = 100;
        info.address = g.addr;
        info.tlAddress = Local(KRTL_TCP, 0);
        if (nullIp) info.tlAddress.addr = 0;
        info.name = const_cast<char*>(g.name.c_str());
        KRGICS_GULP_STYLE style = g.style;
        info.style = g.style.style ? &style : nullptr;
        return Encode(KRXDR_CAST(xdr_KRGICS_GULP_INFO), &info);
    }

    // The GULP list's reply.
    Bytes GulpList(std::ostringstream* fields) {
        std::vector<KRGICS_GULP_INFO> list;
        std::vector<std::string> names;
        for (const Gulp& g : gulps) names.push_back(g.name);
        for (size_t i = 0; i < gulps.size(); ++i) {
            KRGICS_GULP_INFO info{};
            info.styleWord = (uint32_t)gulps[i].style.style;
            info.word = 100;
            info.address = gulps[i].addr;
            info.tlAddress = Local(KRTL_TCP, 0);
            info.name = const_cast<char*>(names[i].c_str());
            list.push_back(info);
        }
        KRGICS_GULP_ENUMERATE_RESP resp{0, (uint32_t)list.size(), list.data()};
        *fields << "gulps " << list.size();
        return Encode(KRXDR_CAST(xdr_KRGICS_GULP_ENUMERATE_RESP), &resp);
    }

    // The message is sized for the largest header plus the payloads, and the header packer returns
    // the bytes it used. For example, two messages of 3 and 5 bytes go out as the packed header
    // followed by 8 bytes. If packing returns 0 the batch is logged and discarded anyway.
    void SendBatch(Member& m) {
        if (m.batch.empty()) return;
        KRMC_RXHDR h;
        h.count = (uint32_t)m.batch.size();
        std::copy(m.batch.begin(), m.batch.end(), h.msg);
        Bytes message(KRMC_PACK_ROOM + m.payloads.size());
        const uint32_t packed = KrMCRxHdrPack(&h, message.data());
        if (packed) {
            std::memcpy(message.data() + packed, m.payloads.data(), m.payloads.size());
            KrCReqNoResp(m.session, kCodeDataIn, message.data(), packed + (uint32_t)m.payloads.size());
        } else {
            Log("relay to %u: header of %u messages cannot be packed", m.addr, h.count);
        }
        m.batch.clear();
        m.payloads.clear();
    }

    // Queues one message and sends once the batch reaches options.batch. The constructor clamps
    // that to 1..KRMC_RX_MAX, so the header never holds more than it can. With batch 4 the fourth
    // message triggers a send, and leftovers wait for Flush.
    void Relay(Member& to, uint32_t sender, const uint8_t* data, uint32_t length) {
        to.batch.push_back({sender, length});
        to.payloads.insert(to.payloads.end(), data, data + length);
        if (to.batch.size() >= options.batch) SendBatch(to);
    }

    // Name and word are copied out before the decoded record is freed. Each failure completes at
    // once; only a successful join goes through Answer and its delay.
    void Join(KRSESS_HNDL* session, KRREQ_HNDL* request, uint8_t* data, uint32_t length, bool udp) {
        KRGICS_CLIENT_JOIN_REQ req{};
        if (!KrGameDecode(KRXDR_CAST(xdr_KRGICS_CLIENT_JOIN_REQ), &req, data, length)) {
            Log("req 16 from none: undecodable status 1");
            KrSReqComplete(session, request, kStatusFailed, nullptr, 0);
            return;
        }
        // The name is still required: a join without one fails.
        const bool named = req.playerName != nullptr; // the null string decodes to no name at all
        const std::string name = named ? req.playerName : "";
        const uint32_t word = req.joinWord;
        krxdr_free(KRXDR_CAST(xdr_KRGICS_CLIENT_JOIN_REQ), &req);
        if (!named) {
            Log("req 16 from none: word %u without a name status 1", word);
            KrSReqComplete(session, request, kStatusFailed, nullptr, 0);
            return;
        }
        if (rejectJoin) {
            Log("req 16 from none: word %u name %s status 1 (rejected)", word, name.c_str());
            KrSReqComplete(session, request, kStatusFailed, nullptr, 0);
            return;
        }
        if (badJoinReply) {
            // These six bytes are the malformed reply the log line names.
            const uint8_t cut[] = {0, 0, 0, 1, 0, 0};
            Log("req 16 from none: word %u name %s status 0 (malformed reply)", word, name.c_str());
            KrSReqComplete(session, request, 0, cut, sizeof cut);
            return;
        }
        // The address is either the join word itself or the lowest free address from 1 to 100. For
        // example, with players 1 and 3 present a newcomer gets 2. A join word of 0, or one
        // already taken, fails below.
        uint32_t addr = 0;
        if (options.addrFromJoinWord) {
            addr = word;
        } else {
            for (uint32_t a = 1; a <= 100 && !addr; ++a)
                if (!players.count(a)) addr = a;
        }
        if (!addr || players.count(addr)) {
            Log("req 16 from none: word %u name %s status 1 (no address)", word, name.c_str());
            KrSReqComplete(session, request, kStatusFailed, nullptr, 0);
            return;
        }
        players[addr] = Player{addr, name, word};
        ++joined;
        // The game address uses the same transport the join arrived on.
        KRGICS_CLIENT_JOIN_RESP resp{addr, kServerAddr, Local(udp ? KRTL_UDP : KRTL_TCP, 0)};
        const Bytes reply = Encode(KRXDR_CAST(xdr_KRGICS_CLIENT_JOIN_RESP), &resp);
        Log("req 16 from none: word %u name %s addr %u status 0", word, name.c_str(), addr);
        Answer(session, request, kCodeJoin, 0, reply);
    }

    // The caller is found by the session's remote address word and must already be joined. Every
    // path below except the unknown player ends in exactly one Answer, so delays apply to failures
    // too.
    void Game(KRSESS_HNDL* session, KRREQ_HNDL* request, uint32_t code, uint8_t* data, uint32_t length) {
        const uint32_t from = KrSessRemoteAddrWord(session);
        auto self = players.find(from);
        if (self == players.end()) {
            Log("req %u from %u: unknown player status 1", code, from);
            KrSReqComplete(session, request, kStatusFailed, nullptr, 0);
            return;
        }
        Player& me = self->second;
        me.game = session;
        uint32_t status = 0;
        Bytes reply;
        std::ostringstream fields;
        switch (code) {
        case kCodeEnum:
        case kCodeGulpEnum: {
            // Both lists are asked for with the same record, a KRADDR and a word.
            KRGICS_CLIENT_ENUMERATE_REQ asked{};
            if (!KrGameDecode(KRXDR_CAST(xdr_KRGICS_CLIENT_ENUMERATE_REQ), &asked, data, length)) {
                status = kStatusFailed;
                fields << "malformed";
                break;
            }
            if (code == kCodeGulpEnum) {
                reply = GulpList(&fields);
                break;
            }
            std::vector<KRGICS_CLIENT_INFO> list;
            for (auto& [a, p] : players) list.push_back({a, p.number, const_cast<char*>(p.name.c_str())});
            KRGICS_CLIENT_ENUMERATE_RESP resp{(uint32_t)list.size(), (uint32_t)list.size(), list.data()};
            reply = Encode(KRXDR_CAST(xdr_KRGICS_CLIENT_ENUMERATE_RESP), &resp);
            fields << "players " << list.size();
            break;
        }
        case kCodeQuery: {
            KRADDR who = 0;
            // A failed decode leaves who at 0, which is what gets logged.
            if (!KrGameDecode(KRXDR_CAST(xdr_KRADDR), &who, data, length) || !players.count(who)) {
                status = kStatusFailed;
                fields << "addr " << who;
                break;
            }
            Player& p = players[who];
            KRGICS_CLIENT_INFO info{who, p.number, const_cast<char*>(p.name.c_str())};
            reply = Encode(KRXDR_CAST(xdr_KRGICS_CLIENT_INFO), &info);
            fields << "addr " << who << " name " << p.name;
            break;
        }
        case kCodeEnable:
        case kCodeDisable:
            me.notify = code == kCodeEnable;
            break;
        case kCodeCreate: {
            KRGICS_GULP_INFO d{};
            if (!KrGameDecode(KRXDR_CAST(xdr_KRGICS_GULP_INFO), &d, data, length)) {
                status = kStatusFailed;
                break;
            }
            const std::string name = d.name ? d.name : "";
            fields << "name " << name;
            bool exists = false;
            for (const Gulp& g : gulps) exists = exists || g.name == name;
            // A forced status wins even over a duplicate name, and no gulp is made.
            if (createStatus >= 0) {
                status = (uint32_t)createStatus;
            } else if (exists) {
                status = kStatusExists;
            } else {
                // The address and the tag both come from the count before push_back, which keeps
                // the tag-to-index rule. A listener that fails to open is skipped and the gulp is
                // still listed.
                Gulp g{kFirstGulpAddr + (uint32_t)gulps.size(), name, {}, {}};
                if (d.style) g.style = *d.style;
                const uintptr_t tag = kGulpBase + gulps.size();
                KRSESS_HNDL* tcp = Listen(Local(KRTL_TCP, g.addr), tag, Handler);
                KRSESS_HNDL* udp = Listen(Local(KRTL_UDP, g.addr), tag, Handler);
                if (tcp) listeners.push_back(tcp);
                if (udp) listeners.push_back(udp);
                gulps.push_back(g);
                reply = GulpInfo(gulps.back(), false);
                fields << " addr " << g.addr;
            }
            krxdr_free(KRXDR_CAST(xdr_KRGICS_GULP_INFO), &d);
            break;
        }
        // Names stay unique because create refuses duplicates, so at most one gulp matches.
        case kCodeFind: {
            char* name = nullptr;
            const bool ok = KrGameDecode(KRXDR_CAST(xdr_KRGULP_NAME), &name, data, length);
            const std::string wanted = ok && name ? name : "";
            if (ok) krxdr_free(KRXDR_CAST(xdr_KRGULP_NAME), &name);
            fields << "name " << wanted;
            const Gulp* found = nullptr;
            for (const Gulp& g : gulps)
                if (g.name == wanted) found = &g;
            if (!found) {
                status = kStatusFailed;
            } else {
                // The null-address fault is cleared only when a find succeeds.
                reply = GulpInfo(*found, findNullOnce);
                findNullOnce = false;
            }
            break;
        }
        case kCodeGulpQuery: {
            KRADDR which = 0;
            // A failed decode and an unknown address both end in failure.
            Gulp* g = KrGameDecode(KRXDR_CAST(xdr_KRADDR), &which, data, length) ? GulpByAddr(which) : nullptr;
            fields << "addr " << which;
            if (!g)
                status = kStatusFailed;
            else
                reply = GulpInfo(*g, false);
            break;
        }
        case kCodeServerEnum: {
            // The request is decoded only to check it and freed at once; every configured server
            // is listed.
            KRGICS_SERVER_ENUMERATE_REQ req{};
            if (!KrGameDecode(KRXDR_CAST(xdr_KRGICS_SERVER_ENUMERATE_REQ), &req, data, length)) {
                status = kStatusFailed;
                break;
            }
            krxdr_free(KRXDR_CAST(xdr_KRGICS_SERVER_ENUMERATE_REQ), &req);
            ServerInfos infos(options.servers);
            KRGICS_SERVER_ENUMERATE_RESP resp{0, (uint32_t)infos.list.size(), infos.list.data()};
            reply = Encode(KRXDR_CAST(xdr_KRGICS_SERVER_ENUMERATE_RESP), &resp);
            fields << "servers " << infos.list.size();
            break;
        }
        case kCodeServerFind:
        case kCodeServerQuery: {
            char* name = nullptr;
            KRADDR which = 0;
            // Find decodes a name and query decodes an address. Only the first matching record is
            // taken, and nothing matches when decoding failed.
            const bool ok = code == kCodeServerFind ? KrGameDecode(KRXDR_CAST(xdr_KRSERVER_NAME), &name, data, length)
                                                    : KrGameDecode(KRXDR_CAST(xdr_KRADDR), &which, data, length);
            const std::string wanted = name ? name : "";
            if (name) krxdr_free(KRXDR_CAST(xdr_KRSERVER_NAME), &name);
            std::vector<ServerRecord> match;
            for (const ServerRecord& r : options.servers)
                if (ok && match.empty() && (code == kCodeServerFind ? r.name == wanted : r.addr == which))
                    match.push_back(r);
            if (code == kCodeServerFind)
                fields << "name " << wanted;
            else
                fields << "addr " << which;
            if (match.empty()) {
                status = kStatusFailed;
                break;
            }
            ServerInfos infos(match);
            // match is nonempty here, so list has an element 0.
            reply = Encode(KRXDR_CAST(xdr_KRSERVER_INFO), &infos.list[0]);
            break;
        }
        case kCodePing:
            break;
        default:
            status = kStatusFailed;
            fields << "unknown";
        }
        // Pings are logged only in verbose mode.
        if (code != kCodePing || options.verbose)
            Log("req %u from %u: %s status %u", code, from, fields.str().c_str(), status);
        Answer(session, request, code, status, reply);
    }

    void GulpRequest(size_t index, KRSESS_HNDL* session, KRREQ_HNDL* request, uint32_t code, uint8_t* data,
                     uint32_t length) {
        // Open replaces any earlier member with the same address, so a reopen moves it to the new
        // session and drops the old one's pending batch.
        Gulp& g = gulps[index];
        const uint32_t from = KrSessRemoteAddrWord(session);
        if (code == kCodeJoin + 1 /* open */) {
            g.members.erase(std::remove_if(g.members.begin(), g.members.end(),
                                           [&](const Member& m) { return m.addr == from; }),
                            g.members.end());
            g.members.push_back({from, session, {}, {}});
            Log("req 17 from %u: gulp %u open status 0", from, g.addr);
            Answer(session, request, 17, 0, {});
            return;
        }
        if (code != kCodeDataOut) {
            Log("req %u from %u: gulp %u unknown status 1", code, from, g.addr);
            KrSReqComplete(session, request, kStatusFailed, nullptr, 0);
            return;
        }
        // Data requests need no answer, so they are completed before the header is checked.
        KrSReqNoRespComplete(session, request);
        KRMC_TXHDR h;
        const uint32_t used = length ? KrMCTxHdrUnpack(data, length, &h) : 0;
        // The header's length must equal the bytes after it. With 20 bytes and a 12-byte header,
        // for example, h.length must be 8; otherwise the message is dropped.
        if (!used || h.length != length - used) {
            Log("req 0 from %u: gulp %u malformed dropped", from, g.addr);
            return;
        }
        // The first payload byte is the message type checked against drop-type.
        if (h.length && dropTypes.count(data[used])) {
            if (options.verbose) Log("req 0 from %u: gulp %u len %u type %u dropped", from, g.addr, h.length, data[used]);
            return;
        }
        ++relayed;
        std::ostringstream to;
        int sent = 0;
        for (Member& m : g.members) {
            // A count of 0 sends to every member but the sender. Otherwise only listed addresses
            // get it, which can include the sender: destinations {2,5} with members 2, 3, 5 reach
            // 2 and 5.
            bool listed = h.count == 0 ? m.addr != from : std::find(h.dest, h.dest + h.count, m.addr) != h.dest + h.count;
            if (!listed) continue;
            Relay(m, from, data + used, h.length);
            to << (sent++ ? "," : "") << m.addr;
        }
        if (options.verbose)
            Log("req 0 from %u: gulp %u len %u to %s status 0", from, g.addr, h.length, sent ? to.str().c_str() : "none");
    }

    // A player is removed only if the closing session is still its game session, so an older
    // session closing does not drop a player that reopened. The leave notice goes out after the
    // erase, so the leaver gets none.
    void Closed(KRSESS_HNDL* session, uintptr_t tag) {
        const uint32_t from = KrSessRemoteAddrWord(session);
        if (tag == kGameListener) {
            auto p = players.find(from);
            if (p != players.end() && p->second.game == session) {
                const Player left = p->second;
                players.erase(p);
                Notify(kCodeLeave, left);
                Log("closed game of %u: left", from);
            }
        } else if (tag >= kGulpBase && tag - kGulpBase < gulps.size()) {
            auto& ms = gulps[tag - kGulpBase].members;
            ms.erase(std::remove_if(ms.begin(), ms.end(), [&](const Member& m) { return m.session == session; }),
                     ms.end());
        }
    }

    // The root's and the relay node's details, after each request.
    void Details() {
        KrSTSetDetail("players", std::to_string(players.size()).c_str());
        KrSTSetDetail("gulps", std::to_string(gulps.size()).c_str());
        KrSTSetDetail("servers", std::to_string(options.servers.size()).c_str());
        if (!relayNode) return;
        size_t members = 0;
        for (const Gulp& g : gulps) members += g.members.size();
        KrSTNodeSetDetail(relayNode, "members", std::to_string(members).c_str());
        KrSTNodeSetDetail(relayNode, "batch", std::to_string(options.batch).c_str());
    }

    // A session a peer opened, as a child of the root (and its end).
    static void StatusChild(KRSESS_HNDL* session, bool opened) {
        KRST_NODE_HNDL* root = KrSTRootRef();
        if (!root) return;
        if (opened) {
            KRTLADDR peer{};
            char name[KR_TLADDR_TEXT] = "";
            KrSessGetRemoteTlAddr(session, &peer);
            KRTLADDRtostr(&peer, name);
            KrSTChildAdd(root, session, KRST_TYPE_USER, name, nullptr);
        } else {
            KrSTChildRemoveSession(root, session);
        }
        KrSTNodeDeref(root);
    }

    static void Handler(KRSESS_HNDL* session, void* context, uint32_t code, uint8_t* data, uint32_t length,
                        KRREQ_HNDL* request);
};

namespace {
// The handler gets only a tag, so it reaches the server through this pointer, guarded by
// g_StateLock.
Server::State* g_State = nullptr; // the handler's way back to the one server of a process
std::mutex g_StateLock;
}  // namespace

// g_StateLock is held for the whole call, so Stop cannot clear g_State mid-request. Status
// requests are served without the state lock, and open and close reports are not counted as
// requests.
void Server::State::Handler(KRSESS_HNDL* session, void* context, uint32_t code, uint8_t* data, uint32_t length,
                            KRREQ_HNDL* request) {
    std::lock_guard<std::mutex> guard(g_StateLock);
    State* s = g_State;
    if (!s) {
        KrSReqNoRespComplete(session, request);
        return;
    }
    if (code != KRSESS_CODE_OPENED && code != KRSESS_CODE_CLOSED) ++s->requests;
    if (code == KRST_CODE_QUERY || code == KRST_CODE_RESULT) {
        // Status requests on any session, answered from the tree or passed on along their path.
        const uint32_t dropped = KrSTDroppedCount();
        if (code == KRST_CODE_QUERY)
            KrSTQueryRequest(session, data, length, request);
        else
            KrSTResultRequest(session, data, length, request);
        s->Log("req %u from %u: %s", code, KrSessRemoteAddrWord(session),
               KrSTDroppedCount() != dropped ? "no such child, dropped" : "status 0");
        return;
    }
    std::lock_guard<std::mutex> hold(s->lock);
    const uintptr_t tag = reinterpret_cast<uintptr_t>(context);
    if (code == KRSESS_CODE_OPENED) {
        KrSReqNoRespComplete(session, request);
        StatusChild(session, true);
        if (tag == kGameListener) {
            auto p = s->players.find(KrSessRemoteAddrWord(session));
            if (p != s->players.end() && !p->second.game) {
                p->second.game = session;
                s->Notify(kCodeJoin, p->second);
            }
        }
        return;
    }
    if (code == KRSESS_CODE_CLOSED) {
        KrSReqNoRespComplete(session, request);
        StatusChild(session, false);
        s->Closed(session, tag);
        // The session is closed here once its records are gone.
        KrSessClose(session);
        return;
    }
    // Checked after open and close, so those are never dropped.
    if (s->drop.count(code)) {
        s->Log("req %u from %u: dropped", code, KrSessRemoteAddrWord(session));
        KrSReqNoRespComplete(session, request);
        return;
    }
    if (code == kCodePing && tag != kGameListener) {
        // Any session answers a ping (the game session's are logged with the game's requests).
        if (s->options.verbose) s->Log("req %u from %u: ping status 0", code, KrSessRemoteAddrWord(session));
        KrSReqComplete(session, request, 0, nullptr, 0);
        return;
    }
    // Only join requests are served on the join listener; any other code there falls to the
    // unknown branch.
    if (tag == kJoinListener && code == kCodeJoin) {
        KRTLADDR local{};
        KrSessGetLocalTlAddr(session, &local);
        s->Join(session, request, data, length, local.family == KRTL_UDP);
    } else if (tag == kGameListener) {
        s->Game(session, request, code, data, length);
    } else if (tag >= kGulpBase && tag - kGulpBase < s->gulps.size()) {
        s->GulpRequest(tag - kGulpBase, session, request, code, data, length);
    } else {
        s->Log("req %u from %u: unknown status 1", code, KrSessRemoteAddrWord(session));
        KrSReqComplete(session, request, kStatusFailed, nullptr, 0);
    }
    // Reached only by requests routed to join, game or gulp handling.
    s->Details();
}

// Batch is clamped so Relay sends at least one message at a time and never overfills a header.
Server::Server(Options options, std::function<void(const std::string&)> log) : s_(new State) {
    s_->options = options;
    if (s_->options.batch < 1) s_->options.batch = 1;
    if (s_->options.batch > KRMC_RX_MAX) s_->options.batch = KRMC_RX_MAX;
    s_->log = std::move(log);
}

Server::~Server() {
    Stop();
    delete s_;
}

// g_State is set before any listener exists so the first callbacks find it. Only the first
// listener's failure returns 0; that one fixes the port every other listener reuses.
uint16_t Server::Start() {
    {
        std::lock_guard<std::mutex> guard(g_StateLock);
        g_State = s_;
    }
    std::lock_guard<std::mutex> hold(s_->lock);
    KrSTInit("gics", KRST_TYPE_GICS, "GICS", nullptr);
    s_->relayNode = KrSTNodeNew("gulp-relay", KRST_TYPE_GULP, "RELAY", nullptr);
    if (KRST_NODE_HNDL* root = KrSTRootRef()) {
        if (s_->relayNode) KrSTConnectorAdd(root, s_->relayNode, "relay", nullptr);
        KrSTNodeDeref(root);
    }
    s_->Details();
    s_->port = 0;
    KRSESS_HNDL* first = Listen(s_->Local(KRTL_TCP, 0), kJoinListener, State::Handler);
    if (!first) return 0;
    KRTLADDR bound{};
    KrSessGetLocalTlAddr(first, &bound);
    s_->port = ntohs(bound.port);
    s_->listeners.push_back(first);
    for (KRSESS_HNDL* l : {Listen(s_->Local(KRTL_UDP, 0), kJoinListener, State::Handler),
                           Listen(s_->Local(KRTL_TCP, kServerAddr), kGameListener, State::Handler),
                           Listen(s_->Local(KRTL_UDP, kServerAddr), kGameListener, State::Handler)})
        if (l) s_->listeners.push_back(l);
    return s_->port;
}

// g_State is cleared first, so later callbacks complete without a response. Sessions are gathered
// and the records cleared under the lock. The tree is released, and only then are the sessions
// closed.
void Server::Stop() {
    std::vector<KRSESS_HNDL*> sessions;
    {
        std::lock_guard<std::mutex> guard(g_StateLock);
        if (g_State == s_) g_State = nullptr;
    }
    std::lock_guard<std::mutex> hold(s_->lock);
    for (Delayed& d : s_->delayed) KrSReqNoRespComplete(d.session, d.request);
    s_->delayed.clear();
    for (auto& [a, p] : s_->players)
        if (p.game) sessions.push_back(p.game);
    for (Gulp& g : s_->gulps)
        for (Member& m : g.members) sessions.push_back(m.session);
    s_->players.clear();
    s_->gulps.clear();
    for (KRSESS_HNDL* l : s_->listeners) sessions.push_back(l);
    s_->listeners.clear();
    // The tree lets go of the sessions before they close.
    if (s_->relayNode) KrSTNodeDeref(s_->relayNode);
    s_->relayNode = nullptr;
    KrSTCleanup();
    for (KRSESS_HNDL* s : sessions) KrSessClose(s);
}

// Reads only the atomic counters, so no lock is taken.
std::string Server::Summary() const {
    return "gics-testserver: done: " + std::to_string(s_->joined.load()) + " joined, " +
           std::to_string(s_->requests.load()) + " requests, " + std::to_string(s_->relayed.load()) +
           " messages relayed";
}

// Sends whatever batches are still short of options.batch.
void Server::Flush() {
    std::lock_guard<std::mutex> hold(s_->lock);
    for (Gulp& g : s_->gulps)
        for (Member& m : g.members) s_->SendBatch(m);
}

// Must be called repeatedly for delayed answers to go out. i advances only past entries not yet
// due, since erasing shifts the next one into place.
void Server::Tick() {
    std::lock_guard<std::mutex> hold(s_->lock);
    const auto now = Clock::now();
    for (size_t i = 0; i < s_->delayed.size();) {
        Delayed& d = s_->delayed[i];
        if (d.due > now) {
            ++i;
            continue;
        }
        KrSReqComplete(d.session, d.request, d.status, d.reply.empty() ? nullptr : d.reply.data(),
                       (uint32_t)d.reply.size());
        s_->delayed.erase(s_->delayed.begin() + (long)i);
    }
}

// Returns false for an unknown verb, a missing argument or a failed action, and logs only on
// success.
bool Server::Command(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::lock_guard<std::mutex> hold(s_->lock);
    State& s = *s_;
    uint32_t a = 0, b = 0;
    std::string text;
    if (verb == "reject-join") {
        s.rejectJoin = true;
    } else if (verb == "bad-join-reply") {
        s.badJoinReply = true;
    } else if (verb == "create-status" && (in >> a)) {
        s.createStatus = (int)a;
    } else if (verb == "find-null-ip-once") {
        s.findNullOnce = true;
    } else if (verb == "drop" && (in >> a)) {
        s.drop[a] = true;
    } else if (verb == "drop-type" && (in >> text)) {
        char* end = nullptr;
        // Base 0 accepts decimal or 0x hex; a type must fit in one byte.
        const unsigned long type = std::strtoul(text.c_str(), &end, 0);
        if (*end || type > 0xff) return false;
        s.dropTypes.insert((uint32_t)type);
    } else if (verb == "delay" && (in >> a >> b)) {
        // "delay 16 500" holds join answers 500 ms.
        s.delayMs[a] = b;
    } else if (verb == "close-game" && (in >> a)) {
        in >> b; // the error word is the session layer's to send
        // The player is removed and others are told before its session closes.
        auto p = s.players.find(a);
        if (p == s.players.end() || !p->second.game) return false;
        KRSESS_HNDL* game = p->second.game;
        const Player left = p->second;
        s.players.erase(p);
        s.Notify(kCodeLeave, left);
        KrSessClose(game);
    } else if (verb == "close-gulp" && (in >> a)) {
        bool found = false;
        for (Gulp& g : s.gulps) {
            for (size_t i = 0; i < g.members.size(); ++i) {
                if (g.members[i].addr != a) continue;
                KrSessClose(g.members[i].session);
                g.members.erase(g.members.begin() + (long)i);
                found = true;
                break;
            }
        }
        if (!found) return false;
    } else if ((verb == "inject-gulp" && (in >> a >> text)) || (verb == "big-message" && (in >> a >> b))) {
        Bytes body;
        if (verb == "inject-gulp") {
            if (!ParseHex(text, &body)) return false;
        } else {
            // One message of b bytes from the server's own address.
            KRMC_RXHDR h;
            h.count = 1;
            h.msg[0] = {kServerAddr, b};
            body.resize(KRMC_PACK_ROOM + b);
            const uint32_t packed = KrMCRxHdrPack(&h, body.data());
            for (uint32_t i = 0; i < b; ++i) body[packed + i] = (uint8_t)i;
            body.resize(packed + b);
        }
        // The body goes to the first member found with the address, in gulp order, without going
        // through batching.
        bool sent = false;
        for (Gulp& g : s.gulps)
            for (Member& m : g.members)
                if (m.addr == a && !sent) {
                    KrCReqNoResp(m.session, kCodeDataIn, body.data(), (uint32_t)body.size());
                    sent = true;
                }
        if (!sent) return false;
    } else if (verb == "leave" && (in >> a)) {
        auto p = s.players.find(a);
        if (p == s.players.end()) return false;
        s.Notify(kCodeLeave, p->second);
    } else {
        return false;
    }
    s.Log("cmd %s", line.c_str());
    return true;
}

// Blank lines and lines starting with # are skipped. The address takes decimal or 0x hex and the
// name is required, up to 127 characters. Data size and number are optional, and the rest of the
// line is text cut to 127. For example "0x10 alpha 4 7 first" gives address 16, name alpha, 4 data
// bytes, number 7, text "first".
bool ParseServers(const std::string& text, std::vector<ServerRecord>* out, std::string* error) {
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        std::istringstream in(line);
        ServerRecord r;
        std::string addr;
        if (!(in >> addr) || addr[0] == '#') continue;
        char* end = nullptr;
        r.addr = (uint32_t)std::strtoul(addr.c_str(), &end, 0);
        if (*end || !(in >> r.name) || r.name.size() > 127) {
            // The error names the 1-based line, and records parsed before it stay in out.
            if (error) *error = "line " + std::to_string(number);
            return false;
        }
        in >> r.dataBytes >> r.number;
        std::getline(in >> std::ws, r.text);
        if (r.text.size() > 127) r.text.resize(127);
        out->push_back(r);
    }
    return true;
}

}  // namespace gics
