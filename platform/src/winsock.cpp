// Windows Sockets start and stop, the Winsock error codes and the socket calls that behave as
// Winsock's (no signal on send, truncated datagrams reported, select over any socket number), and
// thread-safe host and service look-ups (winsock.h). The machine's own host name resolves to
// PLATFORM_HOST_ADDRESS when that is set, so tests on loopback and machines whose name the
// resolver does not know still find "their" address.
#include <fcntl.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "winsock.h"

namespace {

// Counts WSAStartup calls that succeeded and have not yet been matched by a WSACleanup; WSACleanup
// never takes it below zero.
std::atomic<int> g_startups{0};

// The thread's last Winsock error lives in errno, beside the Berkeley calls' own errors.
void SetWsaError(int code) {
    // WSAGetLastError passes values of 10000 and above through unchanged and translates smaller
    // ones from errno. A Winsock code stored here is therefore read back as it is, beside errno
    // values left by Berkeley calls.
    errno = code;
}

constexpr int kHostNotFound = 11001; // WSAHOST_NOT_FOUND
constexpr int kNoData = 11004;       // WSANO_DATA

// Each thread's result records, like Winsock's per-thread buffers.
struct HostResult {
    // Filled by gethostbyname_r, or by hand for the address override. The pointer handed out stays
    // valid until the same thread's next host look-up.
    hostent entry{};
    // Starts at 2048 bytes and doubles on ERANGE up to 1 MiB. It is kept between calls, so a
    // thread pays for the growth once.
    std::vector<char> buffer = std::vector<char>(2048);
    in_addr fixed{};
    // A one-address list ended by null, pointing at `fixed`.
    char* fixedList[2] = {nullptr, nullptr};
    // An empty alias list: only its null terminator.
    char* noAliases[1] = {nullptr};
    // Owns a copy of the looked-up name, so h_name does not depend on the caller's string once the
    // call returns.
    std::string fixedName;
};
// Thread-local, so one thread's look-up never overwrites the records another thread was given.
thread_local HostResult t_host;

struct ServResult {
    servent entry{};
    // Grows the same way as the host buffer, from 1024 bytes up to 1 MiB.
    std::vector<char> buffer = std::vector<char>(1024);
};
thread_local ServResult t_serv;

bool SameNameNoCase(const char* a, const char* b) {
    // Only A–Z are folded; every other byte must match exactly.
    for (; *a && *b; ++a, ++b) {
        char x = (*a >= 'A' && *a <= 'Z') ? (char)(*a - 'A' + 'a') : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? (char)(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    // Equal only when both strings end together: "Host" matches "host", but "host" does not match
    // "hostname".
    return *a == *b;
}

// PLATFORM_HOST_ADDRESS when it is set and `name` is this machine's host name.
bool OwnAddressOverride(const char* name, in_addr* address) {
    // An empty value counts the same as an unset one.
    const char* fixed = std::getenv("PLATFORM_HOST_ADDRESS");
    if (!fixed || !*fixed) return false;
    char own[256] = {};
    // Passing one byte less than the zeroed buffer keeps a terminator even if the name is cut
    // short. Any failure here falls back to the ordinary resolver.
    if (gethostname(own, sizeof own - 1) != 0 || !SameNameNoCase(own, name)) return false;
    // Only IPv4 text is accepted. Any other value returns false, so the name goes to the ordinary
    // resolver.
    return inet_pton(AF_INET, fixed, address) == 1;
}

}  // namespace

PLATAPI int WSAStartup(WORD versionRequested, WSADATA* data) {
    // The low byte holds the major version and the high byte the minor, so MAKEWORD(2, 0) gives
    // major 2 and minor 0.
    int major = LOBYTE(versionRequested), minor = HIBYTE(versionRequested);
    // Fails before the counter changes, so no WSACleanup is owed.
    if (!data) return WSASYSNOTREADY;
    std::memset(data, 0, sizeof *data);
    data->wHighVersion = MAKEWORD(2, 2);
    // A request below 1.1 reports 1.1 as the lowest version and fails without being counted.
    if (major < 1 || (major == 1 && minor < 1)) {
        data->wVersion = MAKEWORD(1, 1);
        return WSAVERNOTSUPPORTED;
    }
    // Requests from 1.1 to 2.2 are granted as asked; anything higher, such as 2.5 or 3.0, is
    // lowered to 2.2.
    data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : versionRequested;
    std::strcpy(data->szDescription, "Berkeley sockets");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 0xFFFF;
    data->iMaxUdpDg = 0xFFFF;
    // Reached only on success; each counted call needs one WSACleanup.
    g_startups.fetch_add(1);
    return 0;
}

PLATAPI int WSACleanup(void) {
    int count = g_startups.load();
    // compare_exchange_weak reloads `count` when it fails, including spurious failures. The loop
    // ends either when the decrement lands or when zero is seen. If two threads clean up a single
    // startup, only one of them succeeds.
    while (count > 0 && !g_startups.compare_exchange_weak(count, count - 1)) {
    }
    // Nothing was left to clean up, so the counter stays at zero and the call fails.
    if (count <= 0) {
        SetWsaError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    return 0;
}

PLATAPI int WSAGetLastError(void) {
    int error = errno;
    // Values below 10000 are errno values and get translated, so ECONNREFUSED becomes
    // WSAECONNREFUSED and 0 stays 0.
    return error >= 10000 ? error : PlatWsaErrorFromErrno(error);
}

PLATAPI struct hostent* PlatGetHostByName(const char* name) {
    // A null name fails as host-not-found without asking the resolver.
    if (!name) {
        SetWsaError(kHostNotFound);
        return nullptr;
    }
    HostResult& r = t_host;
    // The override is checked before the resolver, so this machine's own name resolves even where
    // the resolver does not know it.
    if (OwnAddressOverride(name, &r.fixed)) {
        r.fixedName = name;
        r.fixedList[0] = reinterpret_cast<char*>(&r.fixed);
        // h_name points into the thread's own string, which the thread's next look-up may replace.
        r.entry.h_name = r.fixedName.data();
        r.entry.h_aliases = r.noAliases;
        r.entry.h_addrtype = AF_INET;
        r.entry.h_length = 4;
        r.entry.h_addr_list = r.fixedList;
        return &r.entry;
    }
    for (;;) {
        hostent* found = nullptr;
        int hostError = 0;
        int rc = gethostbyname_r(name, &r.entry, r.buffer.data(), r.buffer.size(), &found, &hostError);
        // ERANGE means the buffer is too small. It grows 2048, 4096, … up to 1 MiB; an ERANGE at 1
        // MiB falls through to the failure below.
        if (rc == ERANGE && r.buffer.size() < (1u << 20)) {
            r.buffer.resize(r.buffer.size() * 2);
            continue;
        }
        // A zero return with a null result also means the name was not found.
        if (rc != 0 || !found) {
            // NO_DATA means the name is known but has no address, which becomes WSANO_DATA; every
            // other failure is host-not-found.
            SetWsaError(hostError == NO_DATA ? kNoData : kHostNotFound);
            return nullptr;
        }
        return found;
    }
}

PLATAPI struct servent* PlatGetServByName(const char* name, const char* protocol) {
    if (!name) {
        // A null service name is reported the same way as a failed look-up.
        SetWsaError(kNoData);
        return nullptr;
    }
    ServResult& r = t_serv;
    for (;;) {
        servent* found = nullptr;
        int rc = getservbyname_r(name, protocol, &r.entry, r.buffer.data(), r.buffer.size(), &found);
        if (rc == ERANGE && r.buffer.size() < (1u << 20)) {
            r.buffer.resize(r.buffer.size() * 2);
            continue;
        }
        if (rc != 0 || !found) {
            // Every failure, including a buffer still too small at 1 MiB, is reported as
            // WSANO_DATA.
            SetWsaError(kNoData);
            return nullptr;
        }
        return found;
    }
}

// ---- socket calls with Winsock's behaviour ----

PLATAPI void WSASetLastError(int error) {
    // Stored as given. A value below 10000 is later read as an errno value and translated.
    errno = error;
}

PLATAPI int PlatWsaErrorFromErrno(int error) {
    switch (error) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    // A number that is not an open descriptor is reported the way Winsock reports a bad socket
    // handle.
    case EBADF:
    case ENOTSOCK: return WSAENOTSOCK;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN:
    case EINPROGRESS: return WSAEWOULDBLOCK; // a non-blocking connect under way, as Winsock says it
    case EALREADY: return WSAEALREADY;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET; // the connection is gone
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    // Any errno value not listed above becomes WSAEINVAL.
    default: return WSAEINVAL;
    }
}

PLATAPI int closesocket(SOCKET s) {
    // The errno left by close stays in place for WSAGetLastError.
    return close(s) == 0 ? 0 : SOCKET_ERROR;
}

PLATAPI int ioctlsocket(SOCKET s, long command, u_long* argument) {
    // A null argument fails for every command, before the command is even looked at.
    if (!argument) {
        errno = EFAULT;
        return SOCKET_ERROR;
    }
    if (command == (long)FIONBIO) {
        // The current flags are read first so that only O_NONBLOCK changes and the other status
        // flags are kept.
        int flags = fcntl(s, F_GETFL, 0);
        if (flags < 0) return SOCKET_ERROR;
        // Any nonzero argument turns non-blocking mode on; zero turns it off.
        flags = *argument ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        return fcntl(s, F_SETFL, flags) == 0 ? 0 : SOCKET_ERROR;
    }
    if (command == (long)FIONREAD) {
        int waiting = 0;
        // The count is read into an int, which FIONREAD fills, and then widened for the caller.
        if (ioctl(s, FIONREAD, &waiting) != 0) return SOCKET_ERROR;
        *argument = (u_long)waiting;
        return 0;
    }
    // Any other command fails as WSAEINVAL.
    errno = EINVAL;
    return SOCKET_ERROR;
}

PLATAPI int PlatSend(SOCKET s, const char* buffer, int length, int flags) {
    // Checked before the cast to size_t, where -1 would become an enormous length.
    if (length < 0) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    // With MSG_NOSIGNAL, sending on a closed connection fails with EPIPE, read as WSAECONNRESET.
    // Without it the process would get SIGPIPE, which ends it by default.
    ssize_t sent = send(s, buffer, (size_t)length, flags | MSG_NOSIGNAL);
    return sent < 0 ? SOCKET_ERROR : (int)sent;
}

PLATAPI int PlatSendTo(SOCKET s, const char* buffer, int length, int flags, const struct sockaddr* to, int toLength) {
    if (length < 0 || toLength < 0) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    ssize_t sent = sendto(s, buffer, (size_t)length, flags | MSG_NOSIGNAL, to, (socklen_t)toLength);
    return sent < 0 ? SOCKET_ERROR : (int)sent;
}

namespace {

// One receive through recvmsg, which tells when a datagram did not fit.
int ReceiveMessage(SOCKET s, char* buffer, int length, int flags, struct sockaddr* from, int* fromLength) {
    // Negative lengths are rejected before they are converted to unsigned types.
    if (length < 0 || (fromLength && *fromLength < 0)) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    iovec part{buffer, (size_t)length};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // The address is filled only when both pointers are given. msg_namelen carries the buffer's
    // capacity in and the address length out.
    if (from && fromLength) {
        message.msg_name = from;
        message.msg_namelen = (socklen_t)*fromLength;
    }
    ssize_t got = recvmsg(s, &message, flags);
    if (got < 0) return SOCKET_ERROR;
    // Written back before the truncation check, so the caller still learns who sent a datagram
    // that did not fit.
    if (from && fromLength) *fromLength = (int)message.msg_namelen;
    // The datagram was longer than the buffer. Its first `length` bytes are in the buffer, but the
    // call fails with EMSGSIZE, read back as WSAEMSGSIZE.
    if (message.msg_flags & MSG_TRUNC) {
        errno = EMSGSIZE;
        return SOCKET_ERROR;
    }
    return (int)got;
}

}  // namespace

PLATAPI int PlatRecv(SOCKET s, char* buffer, int length, int flags) {
    return ReceiveMessage(s, buffer, length, flags, nullptr, nullptr);
}

PLATAPI int PlatRecvFrom(SOCKET s, char* buffer, int length, int flags, struct sockaddr* from, int* fromLength) {
    return ReceiveMessage(s, buffer, length, flags, from, fromLength);
}

PLATAPI int PlatRecvDatagrams(SOCKET s, PLAT_DATAGRAM* datagrams, int count) {
    // Bounds the stack arrays `parts` and `messages` below.
    constexpr int kMost = 64;
    // Count must be 1 to 64; on failure nothing is received.
    if (!datagrams || count <= 0 || count > kMost) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    if (count == 1) {
        // One datagram asked for: a single receive, which costs the kernel less than a batch of one.
        PLAT_DATAGRAM& d = datagrams[0];
        if (d.size < 0) {
            errno = EINVAL;
            return SOCKET_ERROR;
        }
        iovec part{d.buffer, (size_t)d.size};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_name = &d.from;
        message.msg_namelen = sizeof d.from;
        // MSG_DONTWAIT returns at once whatever the socket's blocking mode. An empty queue fails
        // with EAGAIN, read as WSAEWOULDBLOCK.
        const ssize_t got = recvmsg(s, &message, MSG_DONTWAIT);
        if (got < 0) return SOCKET_ERROR;
        // length is the number of bytes stored. A longer datagram is marked as truncated instead
        // of failing the way PlatRecv does.
        d.length = (int)got;
        d.truncated = (message.msg_flags & MSG_TRUNC) ? 1 : 0;
        return 1;
    }
    iovec parts[kMost];
    mmsghdr messages[kMost];
    // Only the first `count` headers are zeroed, so their msg_flags and msg_len start at zero.
    std::memset(messages, 0, sizeof(mmsghdr) * (size_t)count);
    for (int i = 0; i < count; ++i) {
        // Each size is checked before any receive happens, so a bad entry leaves the socket's
        // queue untouched.
        if (datagrams[i].size < 0) {
            errno = EINVAL;
            return SOCKET_ERROR;
        }
        parts[i] = iovec{datagrams[i].buffer, (size_t)datagrams[i].size};
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
        messages[i].msg_hdr.msg_name = &datagrams[i].from;
        messages[i].msg_hdr.msg_namelen = sizeof datagrams[i].from;
    }
    // Returns how many datagrams were filled, which may be fewer than `count`; entries past that
    // number are left as they were.
    const int got = recvmmsg(s, messages, (unsigned)count, MSG_DONTWAIT, nullptr);
    if (got < 0) return SOCKET_ERROR;
    for (int i = 0; i < got; ++i) {
        datagrams[i].length = (int)messages[i].msg_len;
        datagrams[i].truncated = (messages[i].msg_hdr.msg_flags & MSG_TRUNC) ? 1 : 0;
    }
    return got;
}

// The first argument is not used. The result counts a socket once for each set it is ready in, so
// a socket both readable and writable adds 2.
PLATAPI int PlatSelect(int, PLAT_FD_SET* readable, PLAT_FD_SET* writable, PLAT_FD_SET* exceptional,
                       const struct timeval* timeout) {
    // poll serves any descriptor number (FD_SET stops at 1024); the sets keep Winsock's shape. A
    // socket named in several sets is one poll entry asking for all of their events (the kernel
    // then looks at it once), found again among the few entries made so far, or through a small
    // table keyed by descriptor when the sets are long.
    PLAT_FD_SET* sets[3] = {readable, writable, exceptional};
    // Indexed in the same order as `sets`: readable, writable, exceptional.
    constexpr short kAsk[3] = {POLLIN, POLLOUT, POLLPRI};
    // A hang-up, error or peer shutdown makes a socket readable, so the recv that follows reports
    // the closed connection. Writable also covers hang-up and error; exceptional covers only
    // urgent data.
    constexpr short kReady[3] = {POLLIN | POLLHUP | POLLERR | POLLRDHUP, POLLOUT | POLLHUP | POLLERR, POLLPRI};
    constexpr uint32_t kSlots = 512; // a power of two, at least twice the entries of three full sets
    static_assert(kSlots >= 2 * 3 * PLAT_FD_SETSIZE, "the table stays at most half full");
    // Up to 16 entries, searching the entries made so far takes the place of the table, which is
    // then not cleared.
    constexpr u_int kFewEntries = 16;
    u_int entries = 0;
    for (PLAT_FD_SET* set : sets)
        if (set) entries += set->fd_count;
    const bool few = entries <= kFewEntries;
    int16_t slots[kSlots];
    if (!few) std::memset(slots, 0xff, sizeof slots); // -1: empty
    pollfd fds[3 * PLAT_FD_SETSIZE];
    // Records which poll entry serves the i-th socket of set k, so the results can be mapped back
    // after poll.
    int16_t entryOf[3][PLAT_FD_SETSIZE];
    nfds_t count = 0;
    for (int k = 0; k < 3; ++k) {
        if (!sets[k]) continue;
        // Checked as each set is reached, before its fd_array is read. The total counted earlier
        // only chooses between the two search methods.
        if (sets[k]->fd_count > (u_int)PLAT_FD_SETSIZE) {
            errno = WSAEINVAL;
            return SOCKET_ERROR;
        }
        for (u_int i = 0; i < sets[k]->fd_count; ++i) {
            const SOCKET fd = sets[k]->fd_array[i];
            // A negative number is never a socket. The Winsock code is stored in errno directly,
            // and WSAGetLastError passes it through.
            if (fd < 0) {
                errno = WSAENOTSOCK;
                return SOCKET_ERROR;
            }
            int16_t entry = -1;
            if (few) {
                for (nfds_t e = 0; e < count && entry < 0; ++e)
                    if (fds[e].fd == fd) entry = (int16_t)e;
            } else {
                // Multiplicative hash: shifting right by 23 keeps the top 9 bits of the 32-bit
                // product, a value from 0 to 511, which is one slot of 512.
                uint32_t at = ((uint32_t)fd * 2654435761u >> 23) & (kSlots - 1);
                while (slots[at] >= 0 && fds[slots[at]].fd != fd) at = (at + 1) & (kSlots - 1);
                // An empty slot is claimed with the index the new entry will get, so `entry ==
                // count` below means the descriptor is new.
                if (slots[at] < 0) slots[at] = (int16_t)count;
                entry = slots[at];
            }
            // In the few-entries search only -1 means new; in the table search a slot just claimed
            // does.
            if (entry < 0 || entry == (int16_t)count) {
                entry = (int16_t)count;
                fds[count++] = pollfd{fd, 0, 0};
            }
            // OR-ed in, so a socket named in both the readable and writable sets asks for
            // POLLIN|POLLOUT through a single entry.
            fds[entry].events |= kAsk[k];
            entryOf[k][i] = entry;
        }
    }
    // With every set null or empty, the call fails with WSAEINVAL without waiting.
    if (count == 0) {
        errno = WSAEINVAL;
        return SOCKET_ERROR;
    }
    int limit = -1;
    if (timeout) {
        // Microseconds round up: {1 s, 1 µs} gives 1001 ms and {0, 500 µs} gives 1 ms.
        long long ms = (long long)timeout->tv_sec * 1000 + ((long long)timeout->tv_usec + 999) / 1000;
        // A negative result becomes 0, which means return at once; anything above INT_MAX is
        // clamped. A null timeout keeps -1, which waits without limit.
        limit = ms < 0 ? 0 : ms > INT_MAX ? INT_MAX : (int)ms;
    }
    int rc = poll(fds, count, limit);
    // poll's errno stays for WSAGetLastError, so EINTR is read as WSAEINTR; the sets are left as
    // they were passed.
    if (rc < 0) return SOCKET_ERROR;
    for (nfds_t i = 0; i < count; ++i) {
        // If any entry is not an open descriptor, the whole call fails and the sets are left
        // untouched.
        if (fds[i].revents & POLLNVAL) {
            errno = WSAENOTSOCK;
            return SOCKET_ERROR;
        }
    }
    int ready = 0;
    for (int k = 0; k < 3; ++k) {
        if (!sets[k]) continue;
        // Each set is compacted in place, keeping the ready sockets in their original order.
        u_int kept = 0;
        for (u_int i = 0; i < sets[k]->fd_count; ++i) {
            const pollfd& p = fds[entryOf[k][i]];
            if (p.revents & kReady[k]) sets[k]->fd_array[kept++] = p.fd;
        }
        sets[k]->fd_count = kept;
        ready += (int)kept;
    }
    return ready;
}
