// Server requests (module "krrq"): received requests checked against the window, duplicates
// answered again with the stored response bytes, new requests decrypted under the data keys and
// handed to the session's request handler, their completion with or without a response, the
// internal notices of a session opened or closed, zombie collection with the zombie limit, and
// the request lists' cleanup when a session is destroyed.
#include <cstring>

#include "krerrno.h"
#include "krlog.h"
#include "krrq_sess.h"
#include "krrq_seq.h"
#include "krtmo.h"
#include "krtrace.h"

namespace {

constexpr char kKrModule[] = "krrq";
unsigned Tag(const void* p) { return (unsigned)(uintptr_t)p; }

// Whether `r` is in the list, found by its address alone: a handle the upper layer passes in is
// read only once it is known to be one of the session's.
bool Contains(const KRREQ_LIST& list, const KRREQ_HNDL* r) {
    // The walk stops after `list.count` nodes even if the links run further, so a handle is found
    // only among the first `count` entries.
    const KRREQ_HNDL* p = list.head;
    for (uint32_t i = 0; p && i < list.count; ++i, p = p->next)
        if (p == r) return true;
    return false;
}

// List membership and KRREQ_FLAG_EXPIRED are always changed together here and in ExpiredRemove, so
// the flag tells whether the request is on the expired list.
void ExpiredAdd(KRSESS_HNDL* s, KRREQ_HNDL* r) {
    KrReqListAppend(&KrSessReqQueues(s)->expired, r);
    r->flags |= KRREQ_FLAG_EXPIRED;
}

void ExpiredRemove(KRSESS_HNDL* s, KRREQ_HNDL* r) {
    KrReqListRemove(&KrSessReqQueues(s)->expired, r);
    r->flags &= ~KRREQ_FLAG_EXPIRED;
}

bool InZombies(KRSESS_HNDL* s, const KRREQ_HNDL* r) { return Contains(KrSessReqQueues(s)->zombies, r); }

// A server request out of every list: its buffers, its key reference and the handle.
void SReqFree(KRSESS_HNDL* s, KRREQ_HNDL* r) {
    // The caller must already have taken `r` off every list. Each buffer is freed only when set,
    // and one reference on the key is dropped.
    if (r->txMessage) KrReqMsgFree(r->txMessage);
    if (r->rxData) KrReqMsgFree(r->rxData);
    if (r->crypt) KrReqCryptDeref(s, r->crypt);
    KrReqHndlFree(r);
}

// The window a received request must fall in: comparable with the newest one and no further
// behind it than the zombies reach, so that a request whose zombie has already been collected
// is never taken for a new one.
bool InWindow(const KRSESS_HNDL* s, uint32_t seq) {
    // A sequence that KrSeqInWindow rejects is refused outright. One that is not older than
    // rxNewest always passes. An older one passes only within window - 1: with a window of 8, a
    // distance of 7 passes and a distance of 8 does not. An option of 0 counts as a window of 1,
    // so no older sequence passes.
    if (!KrSeqInWindow(s->rxNewest, seq)) return false;
    if (!KrSeqOlder(s->rxNewest, seq, s->rxNewest)) return true;
    const uint32_t window = s->options[KRSESS_OPT_WINDOW] ? s->options[KRSESS_OPT_WINDOW] : 1;
    return KrSeqDistance(s->rxNewest, s->rxNewest, seq) <= window - 1;
}

}  // namespace

// Runs with the session lock held. Only the head zombie is examined each pass; the loop stops at
// the first head that is within window - 1 of rxNewest while the list holds at most `window`
// entries. Returns true when the session should be closed, and the caller does that after
// releasing the lock.
bool KrSReqGC(KRSESS_HNDL* s) {
    KRREQ_LIST& zombies = KrSessReqQueues(s)->zombies;
    const uint32_t window = s->options[KRSESS_OPT_WINDOW] ? s->options[KRSESS_OPT_WINDOW] : 1;
    const uint32_t floor = window - 1;
    while (zombies.head && (KrSeqDistance(s->rxNewest, s->rxNewest, zombies.head->sequence) > floor ||
                            zombies.count > window)) {
        KRREQ_HNDL* z = zombies.head;
        KrReqZombieRemoveNL(s, z);
        if (z->state == KRSREQ_STATE_HANDLER) {
            // Still with the upper layer: it stays until completed, and counts toward the limit.
            z->state = KRSREQ_STATE_ENDED;
            ExpiredAdd(s, z);
        } else {
            // Answered or ended zombies are freed. A later duplicate of that sequence finds no
            // zombie and is no longer retransmitted.
            SReqFree(s, z);
        }
    }
    const uint32_t expired = KrSessReqQueues(s)->expired.count;
    const uint32_t limit = s->options[KRSESS_OPT_ZOMBIE_LIMIT];
    // With a limit of 3, the third expired request triggers the close. A limit of 0 closes on the
    // first expired request, and the `expired > 0` test stops an empty list from ever triggering
    // it.
    if (expired > 0 && expired >= limit) {
        KR_LOG(KrWarning, "KrSReqGC[0x%x]: Zombie list exceeded limit %u, shutting down session.", Tag(s), expired);
        return true;
    }
    return false;
}

void KrSessUpperLayerSReqHndlr(KRSESS_HNDL* session, KRREQ_HNDL* request) {
    // Handler and context are copied under the lock and the handler is called without it, so the
    // handler can call KrSReqComplete or KrSReqNoRespComplete, which take the lock again.
    KrLockEnter(&session->lock);
    KRSREQ_HNDLR handler = session->handler;
    void* context = session->context;
    KrLockLeave(&session->lock);
    const bool closing = KrSessState(session) <= KRSESS_CLOSED;
    // With no handler, or once the session is closed (except for the closed notice itself), the
    // request is ended here without a response, so it leaves the lists.
    if (!handler || (closing && request->code != KRSESS_CODE_CLOSED)) {
        if (!handler) KR_TRACE_EVENT("rq__nohd", session, request->sequence, request->code, 0, 0);
        KrSReqNoRespComplete(session, request);
        return;
    }
    uint8_t* payload = request->rxData ? request->rxData + request->rxOffset : nullptr;
    const uint32_t code = request->code, sequence = request->sequence;
    KrSessSlowCallbackLog(session, (uintptr_t)request, code, 0, sequence, "sreq", 0);
    KrSessCallbackEnter();
    // The handler gets the payload at rxOffset into the buffer, or null when it is empty.
    // Ownership stays with the session until one of the completion calls.
    handler(session, context, code, request->rxLength ? payload : nullptr, request->rxLength, request);
    KrSessCallbackLeave();
    KrSessSlowCallbackLog(session, (uintptr_t)request, code, 0, sequence, "sreq", 1);
}

int KrSessInternalNotice(KRSESS_HNDL* session, uint32_t code, const uint8_t* payload, uint32_t length) {
    // Both the handle and a copy of the payload are allocated before anything is linked, so a
    // failure frees whichever succeeded and leaves the session untouched.
    KRREQ_HNDL* r = KrReqHndlAlloc(session, 0);
    uint8_t* data = length ? KrReqMsgAlloc(length) : nullptr;
    if (!r || (length && !data)) {
        if (r) KrReqHndlFree(r);
        if (data) KrReqMsgFree(data);
        KrErrorSet(KRERR_NO_MEMORY);
        return 1;
    }
    if (length) std::memcpy(data, payload, length);
    r->flags |= KRREQ_FLAG_INTERNAL;
    r->code = code;
    r->rxData = data;
    r->rxLength = length;
    KrLockEnter(&session->lock);
    // The notice sits on `notices`, not among the zombies, so its sequence can never match a
    // received duplicate.
    r->sequence = session->rxNewest - 1;
    KrSessStatAddNL(session, KRSTAT_SREQ, 0);
    KrReqListAppend(&session->notices, r);
    KrLockLeave(&session->lock);
    r->state = KRSREQ_STATE_HANDLER;
    KrSessUpperLayerSReqHndlr(session, r);
    return 0;
}

void KrSessRequestHndlr(KRSESS_HNDL* s, const KRMUX_RX* packet) {
    // A nonzero result from KrSessRefInc means the packet is ignored and no reference is held.
    if (KrSessRefInc(s, KRSESS_CLOSED) != 0) return;
    // Flag 1 marks a response (KrSReqComplete builds its responses with it), so those go to the
    // response path.
    if (packet->hdr.flag == 1) {
        KrSessResponseHndlr(s, packet);
        KrSessRefDec(s);
        return;
    }
    const uint32_t bytes = packet->headerLen + packet->bodyLen;
    KrLockEnter(&s->lock);
    // The 16-bit wire sequence is widened against rxNewest before any window or zombie comparison.
    const uint32_t seq = KrSeqNormalize(s->rxNewest, (uint16_t)packet->hdr.sequence);
    KRREQ_HNDL* r = nullptr;
    bool close = false;
    if (!InWindow(s, seq)) {
        KrSessStatAddNL(s, KRSTAT_SREQ_DROP, bytes);
        KR_LOG(KrLevelDebug, "KrReqHdrHndlr[0x%x]: sequence %u normalized to %u - out of window %u.", Tag(s),
               packet->hdr.sequence, seq, s->options[KRSESS_OPT_WINDOW]);
    } else {
        const bool newer = KrSeqNewer(s->rxNewest, seq, s->rxNewest);
        // Only sequences not newer than rxNewest can be duplicates, so only those are looked up
        // among the zombies.
        KRREQ_HNDL* z = newer ? nullptr : KrReqZombieFindNL(s, seq);
        if (z) {
            KrSessMarkReqRxNL(s);
            // A zombie still with the handler, being built, or ended without a response has
            // nothing to resend, so the duplicate is dropped.
            if (z->state == KRSREQ_STATE_ANSWERED && z->txMessage) {
                // The same bytes again: the peer lost the response.
                KR_TRACE_EVENT("rq__retx", s, seq, z->code, z->txLength, 1); // word 4: sent again
                if (KrSessTx(s, z->txMessage, z->txLength) == 0)
                    KrSessStatAddNL(s, KRSTAT_SRESP_AGAIN, z->txLength);
                else
                    KR_LOG(KrWarning, "KrReqHdrHndlr[0x%x]: Failed to re-transmit response. error %u", Tag(s),
                           KrErrorGet());
            } else {
                KrSessStatAddNL(s, KRSTAT_SREQ_DROP, bytes);
            }
        } else {
            const int ctLen = KrCTHdrPackedLen(packet->header[0]);
            // `lead` pads the clear header to a multiple of 4. For a packed length of 6, lead is 2
            // and the payload starts at 8; for 8, lead is 0. A negative length means an unreadable
            // header, so nothing is allocated and the packet is dropped.
            const uint32_t lead = ctLen < 0 ? 0 : (uint32_t)((4 - ctLen % 4) % 4);
            const uint32_t size = lead + packet->bodyLen + 4;
            uint8_t* buffer = ctLen < 0 ? nullptr : KrReqMsgAlloc(size);
            KRHDR header{};
            KRREQ_CRYPT_HNDL* crypt = buffer ? KrSessDataCryptDecrypt(s, seq, packet->header, packet->body,
                                                                      packet->bodyLen, &header, buffer + lead,
                                                                      size - lead)
                                             : nullptr;
            // A decrypt failure is counted as no key here and as a drop again below.
            if (buffer && !crypt) KrSessStatAddNL(s, KRSTAT_SREQ_NOKEY, bytes);
            if (crypt) {
                r = KrReqHndlAlloc(s, 0);
                if (!r) KR_LOG(KrErr, "KrSReqAlloc[0x%x]: Unable to allocate server request handle", Tag(s));
            }
            // Every failure path frees whatever was acquired: the buffer and the key reference.
            if (!r) {
                KrSessStatAddNL(s, KRSTAT_SREQ_DROP, bytes);
                if (buffer) KrReqMsgFree(buffer);
                if (crypt) KrReqCryptDeref(s, crypt);
            } else {
                r->state = KRSREQ_STATE_RECEIVED;
                r->code = header.code;
                r->sequence = seq;
                r->crypt = crypt;
                r->rxData = buffer;
                r->rxOffset = lead + (uint32_t)ctLen;
                r->rxLength = header.length;
                KrSessStatAddNL(s, KRSTAT_SREQ, header.length);
                KR_TRACE_EVENT("rq__rqhd", s, seq, header.code, header.length, 0);
                // The request becomes a zombie before its handler runs, so a duplicate that
                // arrives meanwhile finds it in the handler state and is dropped.
                KrReqZombieInsertNL(s, r);
                if (newer) s->rxNewest = seq;
                KrSessMarkReqRxNL(s);
                r->state = KRSREQ_STATE_HANDLER;
            }
        }
    }
    // Collection runs for every request packet, in window or not, after rxNewest may have moved.
    close = KrSReqGC(s);
    KrLockLeave(&s->lock);
    // The handler is called after the lock is released, and any close happens only after the
    // handler returns.
    if (r) KrSessUpperLayerSReqHndlr(s, r);
    if (close) KrSessRemoteClose(s, KRSESS_REASON_ZOMBIES);
    KrSessRefDec(s);
}

LOBBEX_API int KrSReqNoRespComplete(KRSESS_HNDL* session, KRREQ_HNDL* request) {
    // Accepts a handle only when it is found in one of the session's lists, so a handle that is
    // stale or already completed fails with KRERR_PARAM.
    if (!request || KrSessRefInc(session, KRSESS_DESTROYED) != 0) {
        KrErrorSet(KRERR_PARAM);
        return 1;
    }
    int result = 0;
    KRREQ_HNDL* freed = nullptr;
    KrLockEnter(&session->lock);
    if (Contains(session->notices, request)) {
        KrReqListRemove(&session->notices, request);
        KrSessStatAddNL(session, KRSTAT_SREQ_NORESP, 0);
        freed = request;
    } else if (Contains(KrSessReqQueues(session)->expired, request)) {
        ExpiredRemove(session, request);
        KrSessStatAddNL(session, KRSTAT_SREQ_NORESP, 0);
        freed = request;
    } else if (InZombies(session, request) && request->state == KRSREQ_STATE_HANDLER) {
        request->state = KRSREQ_STATE_ENDED; // a duplicate of it is dropped from now on
        KrSessStatAddNL(session, KRSTAT_SREQ_NORESP, 0);
    } else {
        KrErrorSet(KRERR_PARAM);
        result = 1;
    }
    // The trace reads the request before it is freed below.
    if (result == 0) KR_TRACE_EVENT("rq__nocm", session, request->sequence, request->code, 0, 0);
    if (freed) SReqFree(session, freed);
    KrLockLeave(&session->lock);
    KrSessRefDec(session);
    return result;
}

LOBBEX_API int KrSReqComplete(KRSESS_HNDL* session, KRREQ_HNDL* request, uint32_t responseCode, const void* data,
                              uint32_t length) {
    if (!request || (!data && length) || KrSessRefInc(session, KRSESS_DESTROYED) != 0) {
        KrErrorSet(KRERR_PARAM);
        return 1;
    }
    KrLockEnter(&session->lock);
    // A notice is passed on to KrSReqNoRespComplete. The lock and the reference are released first
    // because that call takes both again.
    if (Contains(session->notices, request)) {
        const uint32_t code = request->code;
        KrLockLeave(&session->lock);
        KR_LOG(KrLevelInfo, "KrSReqComplete called for internally generated request %u.  Using KrSReqNosRespComplete instead.",
               code);
        KrSessRefDec(session);
        return KrSReqNoRespComplete(session, request);
    }
    int result = 0;
    if (Contains(KrSessReqQueues(session)->expired, request)) {
        // Collected while the upper layer held it: nothing is sent any more.
        ExpiredRemove(session, request);
        KrSessStatAddNL(session, KRSTAT_SRESP, 0);
        SReqFree(session, request);
    } else if (InZombies(session, request) && request->state == KRSREQ_STATE_HANDLER) {
        // The building state keeps a concurrent second completion out while the message is built.
        request->state = KRSREQ_STATE_BUILDING;
        KRHDR h{};
        h.kind = KRHDR_KIND_REQUEST;
        h.id = KrSessPeerId(session);
        h.length = length;
        h.flag = 1;
        h.code = responseCode;
        // The response is encrypted with the request's own key at the request's sequence.
        if (KrReqCTMsgAlloc(KrReqCryptLow(request->crypt), request->sequence, &h, static_cast<const uint8_t*>(data),
                            &request->txMessage, &request->txLength) != 0) {
            KR_LOG(KrErr, "KrSReqComplete[0x%x]: Unable to build response message; error %u.", Tag(session),
                   KrErrorGet());
            // After a build failure the request counts as ended, so later duplicates are dropped
            // rather than answered.
            request->state = KRSREQ_STATE_ENDED;
            result = 1;
        } else {
            // The built message stays with the zombie for retransmission. The received bytes are
            // no longer needed.
            request->state = KRSREQ_STATE_ANSWERED;
            if (request->rxData) {
                KrReqMsgFree(request->rxData);
                request->rxData = nullptr;
            }
            KR_TRACE_EVENT("rq__rqcm", session, request->sequence, responseCode, length, 0);
            KR_TRACE_EVENT("rq__retx", session, request->sequence, responseCode, request->txLength, 0);
            // The send result is not examined. A duplicate from the peer makes the stored bytes go
            // out again.
            KrSessTx(session, request->txMessage, request->txLength);
            KrSessStatAddNL(session, KRSTAT_SRESP, request->txLength);
        }
    } else {
        KrErrorSet(KRERR_PARAM);
        result = 1;
    }
    KrLockLeave(&session->lock);
    KrSessRefDec(session);
    return result;
}

void KrSessReqCleanup(KRSESS_HNDL* s) {
    // Nobody else holds the session any more: the lists are walked without racing anyone.
    for (;;) {
        // Each pending client request is taken and marked done under the lock, then handed to its
        // handler without the lock; this repeats until none are left.
        KrLockEnter(&s->lock);
        KRREQ_HNDL* r = KrReqPendFirstNL(s);
        if (r) {
            KrCReqTakeNL(s, r);
            r->status = 19;
            r->state = KRCREQ_STATE_DONE;
        }
        KrLockLeave(&s->lock);
        if (!r) break;
        KrSessUpperLayerCReqHndlr(s, r);
    }
    KrLockEnter(&s->lock);
    while (KRREQ_HNDL* z = KrSessReqQueues(s)->zombies.head) {
        KrReqZombieRemoveNL(s, z);
        SReqFree(s, z);
    }
    // The count is taken before the list is emptied, so the warning reports how many requests the
    // upper layer still held uncompleted.
    const uint32_t expired = KrSessReqQueues(s)->expired.count;
    while (KRREQ_HNDL* e = KrSessReqQueues(s)->expired.head) {
        ExpiredRemove(s, e);
        SReqFree(s, e);
    }
    while (KRREQ_HNDL* n = s->notices.head) {
        KrReqListRemove(&s->notices, n);
        SReqFree(s, n);
    }
    KrLockLeave(&s->lock);
    if (expired) KR_LOG(KrWarning, "KrSessActiveCleanup[%x]: SReq zombie list isn't empty %d\n", Tag(s), (int)expired);
}
