// Test encoder of the row codec. It keeps its own model of what the decoder does with every code
// byte (pair deltas from the escape tables, the running delta along a row, words predicted from
// the row above, unchanged blocks, partial-frame composing), and chooses each entry of the code
// stream by trying every entry (and every escape) against the pixels it would produce next.
#include "datakit/vidvex_rowenc.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "datakit/vidvex_frame.h"
#include "vidvex_format.h"

namespace dk {
namespace {

using namespace vvlfmt;

// Pair deltas of the escape tables as the decoder sees them: for each entry up to four pairs of
// a luma word delta, a chroma word delta and the two pixel modes of a selector.
struct Tables {
    uint32_t luma[256][4] = {};
    uint32_t chroma[256][4] = {};
    uint8_t modeA[256][4] = {};  // first pixel
    uint8_t modeB[256][4] = {};  // second pixel
    uint8_t pairByte[256][4] = {};  // the pair as stored: delta index of each pixel
    int pairs[256] = {};
    int lumaStep[8] = {};    // per-pixel deltas of the delta set's indices
    int chromaStep[8] = {};
};

// A 32-bit word stored doubled with a flag bit in bit 0 and read back by an arithmetic shift:
// only its low 31 bits survive, sign-extended.
uint32_t Keep31(uint32_t v) { return uint32_t(int32_t(v << 1) >> 1); }

Tables MakeTables(int set, int source, bool is565) {
    Tables t;
    const int gShift = is565 ? 6 : 5, rShift = is565 ? 11 : 10;
    const uint32_t k = 1u + (1u << gShift) + (1u << rShift);
    const uint8_t* s = kEscapeSources[source].bytes;
    for (int i = 0; i < 8; ++i) {
        t.lumaStep[i] = kLumaDeltas[set][i] / 2 - (kLumaDeltas[set][i] < 0 && (kLumaDeltas[set][i] & 1) ? 1 : 0);
        t.chromaStep[i] = int8_t(kChromaDeltas[set][i] & 0xFF);
    }
    size_t at = 0;
    for (int e = 0; e < 256; ++e) {
        int n = s[at++] / 2;
        t.pairs[e] = n;
        for (int j = 0; j < n; ++j) {
            uint8_t b = s[at++];
            t.pairByte[e][j] = b;
            int ia = b >> 4, ib = b & 15;
            int32_t ya = kLumaDeltas[set][ia] / 2 - (kLumaDeltas[set][ia] < 0 && (kLumaDeltas[set][ia] & 1) ? 1 : 0);
            int32_t yb = kLumaDeltas[set][ib] / 2 - (kLumaDeltas[set][ib] < 0 && (kLumaDeltas[set][ib] & 1) ? 1 : 0);
            int32_t ca = int8_t(kChromaDeltas[set][ia] & 0xFF), cb = int8_t(kChromaDeltas[set][ib] & 0xFF);
            uint32_t grey = uint32_t(ya) * k + (uint32_t(yb) * k << 16);
            uint32_t rb = (uint32_t(cb) + (uint32_t(ca) << rShift)) * 0x10001u;
            t.luma[e][j] = Keep31(grey);
            t.chroma[e][j] = Keep31(rb);
            const uint32_t sel = SelectorValue(SelectorWord(ia, ib));
            t.modeA[e][j] = uint8_t(SelectorMode(sel, 0));
            t.modeB[e][j] = uint8_t(SelectorMode(sel, 1));
        }
    }
    return t;
}

enum OpKind : uint8_t { kOpLuma, kOpChroma, kOpSelect, kOpAssign, kOpZero, kOpNone };
struct Op {
    OpKind kind;
    int word;        // the word written (luma), composed (select), or the block's words
    bool show;       // partial frames: the decoded word goes to the screen as it is
};

// Row kind by row number: chroma rows carry chroma pairs once per block or for every word.
int RowKind(int codec, int row) {
    int m = kBlockRowBits[codec] == 1 ? 1 : 3;
    if (((row & 3) + 3) & m) return 2;
    return kColumnShift[codec] ? 1 : 0;
}

// Distance of a channel value from each target value, whole and halved (5-6-5 green counts
// half): kChannelErr[half][target][value].
struct ChannelErr {
    uint8_t err[2][64][64];
};
constexpr ChannelErr MakeChannelErr() {
    ChannelErr t{};
    for (int target = 0; target < 64; ++target)
        for (int v = 0; v < 64; ++v) {
            const int e = v > target ? v - target : target - v;
            t.err[0][target][v] = uint8_t(e);
            t.err[1][target][v] = uint8_t(e / 2);
        }
    return t;
}
constexpr ChannelErr kChannelErr = MakeChannelErr();

class Encoder {
public:
    Encoder(const Tables& t, bool is565, bool partial, int w, int h, const std::vector<uint16_t>& src,
            const std::vector<uint16_t>* under)
        : t_(t), is565_(is565), partial_(partial), w_(w), h_(h), words_((w / 4) * 2), src_(src) {
        rows_.assign(size_t(h) + 1, std::vector<uint32_t>(size_t(words_), 0));
        ops_.resize(size_t(h) + 1);
        if (under) shown_ = *under;
        for (int withEscapes = 0; withEscapes < 2; ++withEscapes) {
            Candidates& list = candidates_[withEscapes];
            bool seen[2 * kShared] = {};
            auto add = [&](bool escape, int byte) {
                const int pairs = t_.pairs[byte];
                Candidate c;
                c.choice = {escape, uint8_t(byte), 0, 0};
                c.firstPair = uint8_t(FirstPair(escape, byte));
                // Plain entries share the first slot, escapes their first pair.
                c.shared = uint16_t((escape ? kShared : 0) + (pairs > 0 ? t_.pairByte[byte][0] : kShared - 1));
                if (!seen[c.shared]) {
                    seen[c.shared] = true;
                    list.sharedBy.push_back(c);
                }
                list.all.push_back(c);
            };
            for (int b = withEscapes ? 1 : 0; b < 256; ++b) add(false, b);
            list.plain = list.all.size();
            if (withEscapes)
                for (int e = 0; e < 256; ++e) add(true, e);
        }
    }

    std::vector<std::vector<Op>>& Ops() { return ops_; }
    std::vector<std::vector<uint32_t>>& Rows() { return rows_; }
    std::vector<uint16_t>& Shown() { return shown_; }
    const std::vector<uint8_t>& Code() const { return code_; }

    // Chooses the whole code stream, committing each choice as the decoder would take it.
    void Run() {
        Choice c = Decide(1, -1, kOpNone, 0, false);
        code_.push_back(uint8_t(c.byte));
        entry_ = c.byte;
        pair_ = 0;
        for (int r = 1; r <= h_; ++r) {
            if (partial_) rows_[size_t(r)] = rows_[size_t(r) - 1];
            uint32_t d = 0;
            const auto& ops = ops_[size_t(r)];
            for (int j = 0; j < int(ops.size()); ++j) {
                const Op& op = ops[size_t(j)];
                const size_t q = size_t(op.word);
                if (op.kind == kOpAssign) {
                    d = rows_[size_t(r)][q] - rows_[size_t(r) - 1][q];
                    continue;
                }
                if (op.kind == kOpZero) {
                    d = 0;
                    rows_[size_t(r)][q] = rows_[size_t(r)][q + 1] = 0;
                    continue;
                }
                const bool last = pair_ == t_.pairs[entry_] - 1;
                if (op.kind == kOpSelect) {
                    int a = t_.modeA[entry_][pair_], b = t_.modeB[entry_][pair_];
                    if (last) TakeSelect(Decide(r, j, kOpSelect, d, false));
                    else ++pair_;
                    uint32_t fresh = rows_[size_t(r)][q];
                    Show(r, int(q), a, b, fresh);
                    continue;
                }
                const auto& table = op.kind == kOpLuma ? t_.luma : t_.chroma;
                d += table[entry_][pair_];
                if (last) {
                    Choice c2 = Decide(r, j, op.kind, d, true);
                    if (!c2.escape) {
                        TakeSelect(c2);
                    } else {
                        code_.push_back(0);
                        code_.push_back(uint8_t(c2.byte));
                        d += 5u * table[c2.byte][0];
                        if (t_.pairs[c2.byte] == 1) {
                            // An escaped entry of one pair is used up: the next byte selects.
                            TakeSelect(Decide(r, j, op.kind, d, false));
                        } else {
                            entry_ = c2.byte;
                            pair_ = 1;
                        }
                    }
                } else {
                    ++pair_;
                }
                if (op.kind == kOpLuma) {
                    uint32_t v = rows_[size_t(r) - 1][q] + d;
                    rows_[size_t(r)][q] = v;
                    if (op.show) Show(r, int(q), 1, 1, v);
                }
            }
        }
    }

private:
    struct Choice {
        bool escape;
        uint8_t byte;
        uint16_t look;  // where the short look left its try
        int score;      // the error summed over the pixels looked at
    };
    // A choice as the short look goes through it (see ShortLook).
    struct Candidate {
        Choice choice;
        uint8_t firstPair;  // the pair its first slot takes
        uint16_t shared;    // the beginning it shares with others
    };
    static constexpr int kShared = 257;  // beginnings of each kind: by first pair, or none
    struct Candidates {
        std::vector<Candidate> all;       // in the order partial_sort sees them: plain entries first
        size_t plain = 0;                 // how many are plain
        std::vector<Candidate> sharedBy;  // the first of each shared beginning
    };

    // At most this many words written while trying a choice are kept; later ones are read back
    // from the committed rows.
    static constexpr int kKept = 24;
    static constexpr int kWindow = 6;  // slots of the full look

    // A source pixel: its channels as Channels gives them, and for each channel the distance of
    // every value from it (a row of kChannelErr).
    struct Pix {
        int c[3];
        const uint8_t* err[3];
    };
    // A word read while trying a choice: a committed word (or zero, for a skipped block passed on
    // the way), or the word that an earlier slot of the same try wrote (`put` >= 0).
    struct Ref {
        uint32_t base = 0;
        int put = -1;
    };
    // One slot of the look-ahead, with all that does not depend on the choice tried.
    struct Step {
        OpKind kind = kOpNone;
        bool resetD = false;  // unchanged or skipped blocks, or a new row, passed before the slot
        uint32_t dBase = 0;   // ... leave the running delta at dBase minus the word of dPut
        int dPut = -1;
        Ref word;             // luma: the word above; chroma: the word above the aimed word;
                              // selector: the fresh word
        int put = -1;         // luma: where its word is kept, -1 when past kKept
        Pix src[2];           // source pixels of the word (chroma: of the aimed word)
        uint16_t under[2] = {};
        int modeErr[2][5] = {};  // selector over a committed word: error of each pixel mode
        int bestModes = 0;       // ... and of the best pair
    };
    // The slots that every choice at one place looks at, in order.
    struct Plan {
        OpKind pending = kOpNone;
        uint32_t pendingBase = 0;  // pending luma: the word above
        Pix pendingSrc[2];
        int steps = 0;
        int keptShort = 0;  // words kept by the end of the second slot
        Step step[kWindow];
    };

    void TakeSelect(const Choice& c) {
        code_.push_back(uint8_t(c.byte));
        entry_ = c.byte;
        pair_ = 0;
    }

    uint16_t Src(int r, int px) const { return src_[size_t(r - 1) * size_t(w_) + size_t(px)]; }

    int PixErr(uint32_t a, const Pix& t) const {
        a &= 0xFFFF;
        if (is565_) return t.err[0][(a >> 11) & 31] + t.err[1][(a >> 5) & 63] + t.err[2][a & 31];
        return t.err[0][(a >> 10) & 31] + t.err[1][(a >> 5) & 31] + t.err[2][a & 31] + ((a & 0x8000) ? 8 : 0);
    }
    int WordErr(const Pix src[2], uint32_t v) const { return PixErr(v, src[0]) + PixErr(v >> 16, src[1]); }

    uint16_t Compose(int mode, uint32_t fresh, uint32_t old) const {
        fresh &= 0xFFFF;
        old &= 0xFFFF;
        if (mode == 0) return uint16_t(old);
        if (mode == 1) return uint16_t(fresh);
        int wq = mode - 1;
        const int rShift = is565_ ? 11 : 10;
        const uint32_t gMask = is565_ ? 63 : 31;
        auto mix = [&](int shift, uint32_t mask) {
            uint32_t n = (fresh >> shift) & mask, o = (old >> shift) & mask;
            return ((uint32_t(wq) * n + uint32_t(4 - wq) * o) / 4) << shift;
        };
        return uint16_t(mix(0, 31) | mix(5, gMask) | mix(rShift, 31));
    }
    uint16_t Under(int r, int px) const { return shown_[size_t(r - 1) * size_t(w_) + size_t(px)]; }
    void Show(int r, int q, int modeA, int modeB, uint32_t fresh) {
        size_t at = size_t(r - 1) * size_t(w_) + size_t(2 * q);
        shown_[at] = Compose(modeA, fresh, shown_[at]);
        shown_[at + 1] = Compose(modeB, fresh >> 16, shown_[at + 1]);
    }
    // Error of one pixel of a selector slot shown in `mode` (half 0: first pixel).
    int ModeErr(const Step& st, int half, int mode, uint32_t fresh) const {
        return PixErr(Compose(mode, fresh >> (16 * half), st.under[half]), st.src[half]);
    }
    int SelectErr(const Step& st, int modeA, int modeB, uint32_t fresh) const {
        if (st.word.put < 0) return st.modeErr[0][modeA] + st.modeErr[1][modeB];
        return ModeErr(st, 0, modeA, fresh) + ModeErr(st, 1, modeB, fresh);
    }

    // Channels of a pixel in 5-bit steps (green in its own width).
    void Channels(uint32_t p, int c[3]) const {
        p &= 0xFFFF;
        c[0] = int((p >> (is565_ ? 11 : 10)) & 31);
        c[1] = int((p >> 5) & (is565_ ? 63 : 31));
        c[2] = int(p & 31);
    }
    Pix SrcPix(int r, int px) const {
        Pix t;
        Channels(Src(r, px), t.c);
        t.err[0] = kChannelErr.err[0][t.c[0]];
        t.err[1] = kChannelErr.err[is565_ ? 1 : 0][t.c[1]];
        t.err[2] = kChannelErr.err[0][t.c[2]];
        return t;
    }

    // Works out the slots that a choice ending an entry at the slot (r, j) (of kind pending)
    // looks at: the next kWindow slots, moving through unchanged and skipped blocks (which set the
    // running delta) and at most into the row after r. Every try writes the same words in the
    // same order (only their values differ), so where each read finds its word is fixed here.
    Plan MakePlan(int r, int j, OpKind pending) const {
        Plan pl;
        pl.pending = pending;
        int keptRow[kKept], keptWord[kKept];
        bool keptZero[kKept];
        int kept = 0;
        auto put = [&](int row, int word, bool zero) {
            if (kept == kKept) return -1;
            keptRow[kept] = row;
            keptWord[kept] = word;
            keptZero[kept] = zero;
            return kept++;
        };
        auto look = [&](int row, int word) {
            Ref ref;
            for (int i = kept - 1; i >= 0; --i)
                if (keptRow[i] == row && keptWord[i] == word) {
                    if (!keptZero[i]) ref.put = i;
                    return ref;
                }
            ref.base = rows_[size_t(row)][size_t(word)];
            return ref;
        };
        if (pending == kOpLuma) {
            int q = ops_[size_t(r)][size_t(j)].word;
            pl.pendingBase = rows_[size_t(r) - 1][size_t(q)];
            pl.pendingSrc[0] = SrcPix(r, 2 * q);
            pl.pendingSrc[1] = SrcPix(r, 2 * q + 1);
            put(r, q, false);
        }
        int cr = r, cj = j;
        while (pl.steps < kWindow) {
            Step& st = pl.step[pl.steps];
            const Op* op = nullptr;
            while (!op) {
                ++cj;
                if (cj >= int(ops_[size_t(cr)].size())) {
                    if (cr >= h_ || cr > r) {
                        if (pl.steps < 2) pl.keptShort = kept;
                        return pl;
                    }
                    ++cr;
                    cj = -1;
                    st.resetD = true;
                    st.dBase = 0;
                    st.dPut = -1;
                    continue;
                }
                const Op& o = ops_[size_t(cr)][size_t(cj)];
                if (o.kind == kOpAssign) {
                    Ref above = look(cr - 1, o.word);
                    st.resetD = true;
                    st.dBase = rows_[size_t(cr)][size_t(o.word)] - above.base;
                    st.dPut = above.put;
                } else if (o.kind == kOpZero) {
                    st.resetD = true;
                    st.dBase = 0;
                    st.dPut = -1;
                    put(cr, o.word, true);
                    put(cr, o.word + 1, true);
                } else {
                    op = &o;
                }
            }
            st.kind = op->kind;
            if (op->kind == kOpLuma) {
                st.word = look(cr - 1, op->word);
                st.src[0] = SrcPix(cr, 2 * op->word);
                st.src[1] = SrcPix(cr, 2 * op->word + 1);
                st.put = put(cr, op->word, false);
            } else if (op->kind == kOpChroma) {
                int wq = std::min(op->word, words_ - 1);
                st.word = look(cr - 1, wq);
                st.src[0] = SrcPix(cr, 2 * wq);
                st.src[1] = SrcPix(cr, 2 * wq + 1);
            } else {
                st.word = look(cr, op->word);
                for (int half = 0; half < 2; ++half) {
                    st.src[half] = SrcPix(cr, 2 * op->word + half);
                    st.under[half] = Under(cr, 2 * op->word + half);
                }
                if (st.word.put < 0) {
                    int best[2] = {1 << 30, 1 << 30};
                    for (int half = 0; half < 2; ++half)
                        for (int m = 0; m < 5; ++m) {
                            st.modeErr[half][m] = ModeErr(st, half, m, st.word.base);
                            best[half] = std::min(best[half], st.modeErr[half][m]);
                        }
                    st.bestModes = best[0] + best[1];
                }
            }
            ++pl.steps;
            if (pl.steps <= 2) pl.keptShort = kept;
        }
        return pl;
    }

    // The best single luma delta that takes the pixel px towards the source pixel `target` (the
    // first of the deltas at equal error), as Continue needs it. The same channel differences
    // come back many times, for many choices and from one decision to the next, so the answers
    // are kept in a table.
    struct LumaBest {
        uint32_t key = 0;  // channel differences, plus one (0: empty)
        int err = 0, y = 0;
    };
    static constexpr int kMemoBits = 12;
    const LumaBest& BestLuma(const Pix& target, uint32_t px) {
        int c[3];
        Channels(px, c);
        const int e0 = c[0] - target.c[0], e1 = c[1] - target.c[1], e2 = c[2] - target.c[2];
        // The answer depends on the channel differences alone.
        const uint32_t diffs = uint32_t(e0 + 64) << 16 | uint32_t(e1 + 64) << 8 | uint32_t(e2 + 64);
        LumaBest& b = memo_[(diffs * 0x9E3779B1u) >> (32 - kMemoBits)];
        const uint32_t key = diffs + 1;
        if (b.key == key) return b;
        const int greenShift = is565_ ? 1 : 0;  // green has twice the steps in 5-6-5
        int err[8];
        for (int i = 0; i < 8; ++i) {
            const int y = t_.lumaStep[i];
            err[i] = std::abs(e0 + y) + (std::abs(e1 + y) >> greenShift) + std::abs(e2 + y);
        }
        int bestErr = err[0], bestY = t_.lumaStep[0];
        for (int i = 1; i < 8; ++i) {
            const bool better = err[i] < bestErr;
            bestY = better ? t_.lumaStep[i] : bestY;
            bestErr = better ? err[i] : bestErr;
        }
        b.key = key;
        b.err = bestErr;
        b.y = bestY;
        return b;
    }

    // An estimate of a slot that a later entry will fill: the best single delta per pixel (luma)
    // or per colour difference (chroma), or the best pixel modes (selector). `word` is the step's
    // word as read in this try; a luma slot's estimated word goes to `written`.
    [[gnu::noinline]] int Continue(const Step& st, uint32_t word, uint32_t& d, uint32_t& written) {
        const uint32_t k = 1u + (1u << (is565_ ? 6 : 5)) + (1u << (is565_ ? 11 : 10));
        if (st.kind == kOpLuma) {
            uint32_t pred = word + d;
            int cost = 0;
            uint32_t add = 0;
            for (int half = 0; half < 2; ++half) {
                const LumaBest& b = BestLuma(st.src[half], (pred >> (16 * half)) & 0xFFFF);
                cost += b.err;
                add += (uint32_t(b.y) * k) << (16 * half);
            }
            d += add;
            written = pred + add;
            return cost;
        }
        if (st.kind == kOpChroma) {
            // Aim the colour differences of the next word at the source's.
            uint32_t pred = word + d;
            int diffR[2], diffB[2];  // the word's colour differences less the source's
            for (int half = 0; half < 2; ++half) {
                int c[3];
                Channels(pred >> (16 * half), c);
                const int* t = st.src[half].c;
                int g = is565_ ? c[1] / 2 : c[1], tg = is565_ ? t[1] / 2 : t[1];
                diffR[half] = (c[0] - g) - (t[0] - tg);
                diffB[half] = (c[2] - g) - (t[2] - tg);
            }
            int bestR = 0, bestB = 0, errR = 1 << 30, errB = 1 << 30;
            for (int cv : t_.chromaStep) {
                int er = std::abs(diffR[0] + cv) + std::abs(diffR[1] + cv);
                int eb = std::abs(diffB[0] + cv) + std::abs(diffB[1] + cv);
                if (er < errR) {
                    errR = er;
                    bestR = cv;
                }
                if (eb < errB) {
                    errB = eb;
                    bestB = cv;
                }
            }
            d += (uint32_t(bestB) + (uint32_t(bestR) << (is565_ ? 11 : 10))) * 0x10001u;
            return 0;
        }
        if (st.word.put < 0) return st.bestModes;
        // The two pixels' modes are chosen independently: the best pair is the best of each.
        int best[2] = {1 << 30, 1 << 30};
        for (int half = 0; half < 2; ++half)
            for (int m = 0; m < 5; ++m) best[half] = std::min(best[half], ModeErr(st, half, m, word));
        return best[0] + best[1];
    }

    // A try in progress: the running delta, the error so far and the words it wrote.
    struct Trial {
        uint32_t d = 0;
        int cost = 0;
        uint32_t kept[kKept] = {};
    };
    // Copies what the short look reads of a try (the first four words at once: usually all).
    static void CopyShort(const Plan& pl, const Trial& from, Trial& to) {
        to.d = from.d;
        to.cost = from.cost;
        for (int i = 0; i < 4; ++i) to.kept[i] = from.kept[i];
        for (int i = 4; i < pl.keptShort; ++i) to.kept[i] = from.kept[i];
    }

    // Starts a try of a choice taken when the slot of the plan (of kind pending, running delta d
    // with its pair) ends an entry: an escape's first pair, then the pending word.
    void Begin(const Plan& pl, Trial& tr, uint32_t d, bool escape, int byte) const {
        tr.cost = 0;
        if (escape) d += 5u * (pl.pending == kOpLuma ? t_.luma[byte][0] : t_.chroma[byte][0]);
        if (pl.pending == kOpLuma) {
            uint32_t v = pl.pendingBase + d;
            tr.kept[0] = v;
            tr.cost += WordErr(pl.pendingSrc, v);
        }
        tr.d = d;
    }
    // The pair of its entry that a choice gives to its first slot: escapes have used their first
    // pair, and an escaped entry of one pair is used up (a later entry follows).
    int FirstPair(bool escape, int byte) const {
        if (!escape) return 0;
        return t_.pairs[byte] == 1 ? 4 : 1;
    }
    // One slot of the plan in a try whose words written so far are `kept`: returns its cost and
    // moves the running delta d on; the choice gives it pair p, or an estimate when no pair is
    // left. The word a luma slot writes goes to `written`.
    [[gnu::always_inline]] int Slot(const Step& st, const uint32_t* kept, uint32_t& d, int byte, int p,
                                    uint32_t& written) {
        if (st.resetD) d = st.dBase - (st.dPut >= 0 ? kept[st.dPut] : 0);
        const uint32_t word = st.word.put >= 0 ? kept[st.word.put] : st.word.base;
        if (p >= t_.pairs[byte]) return Continue(st, word, d, written);
        if (st.kind == kOpChroma) {
            d += t_.chroma[byte][p];
            return 0;
        }
        if (st.kind == kOpLuma) {
            d += t_.luma[byte][p];
            written = word + d;
            return WordErr(st.src, written);
        }
        return SelectErr(st, t_.modeA[byte][p], t_.modeB[byte][p], word);
    }
    // Goes on with the slots [from, to) of the plan (the first slot took pair p0). Stops early
    // once the cost reaches stopAt.
    [[gnu::always_inline]] void Steps(const Plan& pl, Trial& tr, int byte, int p0, int from, int to, int stopAt = INT_MAX) {
        uint32_t d = tr.d;
        int cost = tr.cost;
        for (int n = from; n < to && cost < stopAt; ++n) {
            uint32_t written = 0;
            cost += Slot(pl.step[n], tr.kept, d, byte, p0 + n, written);
            if (pl.step[n].put >= 0) tr.kept[pl.step[n].put] = written;
        }
        tr.d = d;
        tr.cost = cost;
    }

    // The `keep` lowest scores of the short look so far (all of them while there are fewer), in
    // a heap with the highest on top once there are `keep`.
    class Lowest {
    public:
        explicit Lowest(size_t keep) : keep_(keep) {}
        // The score from which a try stays out of the lowest.
        int Bound() const { return n_ == keep_ ? score_[0] : INT_MAX; }
        // Takes in a score below Bound().
        void Add(int cost) {
            if (n_ < keep_) {
                score_[n_++] = cost;
                if (n_ == keep_) std::make_heap(score_, score_ + n_);
            } else {
                std::pop_heap(score_, score_ + n_);
                score_[n_ - 1] = cost;
                std::push_heap(score_, score_ + n_);
            }
        }

    private:
        size_t keep_, n_ = 0;
        int score_[16] = {};
    };

    // The short look (two slots) at every choice, in the order of `list.all`, before the best
    // `keep` go on to the full look. A try depends on the choice only through the pairs it uses,
    // so choices whose first pair is the same share what comes before the second slot (plain
    // entries) or before the first slot (escapes: their first pair is spent at once).
    //
    // The best few are picked by std::partial_sort. It first takes `keep` choices into a heap
    // and then swaps in each later one that scores less than the worst it holds, the keep-th
    // lowest score so far; it does nothing with the others, so the same picks come out in the
    // same order when only the choices it takes in are handed to it. Every slot adds a cost of
    // zero or more, so a try whose cost reaches that score before its last slot is not taken
    // whatever the rest adds: it stops there. The choices taken in go to `taken` (their tries
    // to looks_, for the full look to go on with); returns how many.
    size_t ShortLook(const Plan& pl, uint32_t d, const Candidates& list, Choice* taken, size_t keep) {
        const size_t n = list.all.size();
        if (pl.steps < 2) {
            // The end of the picture: few slots left, and every try is a short one.
            for (size_t i = 0; i < n; ++i) {
                const Candidate& c = list.all[i];
                Trial& tr = looks_[i];
                Begin(pl, tr, d, c.choice.escape, c.choice.byte);
                Steps(pl, tr, c.choice.byte, c.firstPair, 0, pl.steps);
                taken[i] = c.choice;
                taken[i].look = uint16_t(i);
                taken[i].score = tr.cost;
            }
            return n;
        }
        Trial common;
        Begin(pl, common, d, false, 0);
        for (const Candidate& c : list.sharedBy) {
            Trial& s = sharedTrials_[c.shared];
            if (c.choice.escape) {
                Begin(pl, s, d, true, c.choice.byte);
            } else {
                CopyShort(pl, common, s);
                Steps(pl, s, c.choice.byte, 0, 0, 1);
            }
            sharedCost_[c.shared] = s.cost;
        }
        Lowest lowest(keep);
        size_t m = 0;
        const Candidate* all = list.all.data();
        const size_t plain = list.plain;
        ShortPass<1>(pl, all, all + plain, lowest, taken, m);
        ShortPass<0>(pl, all + plain, all + n, lowest, taken, m);
        return m;
    }
    // ShortLook's pass over plain entries (kFrom 1: one slot after the shared beginning) or
    // escapes (kFrom 0: two slots, the second only while the cost stays below the bound).
    template <int kFrom>
    void ShortPass(const Plan& pl, const Candidate* begin, const Candidate* end, Lowest& lowest, Choice* taken,
                   size_t& m) {
        const Step st = pl.step[kFrom];
        for (const Candidate* c = begin; c != end; ++c) {
            const int bound = lowest.Bound();
            if (sharedCost_[c->shared] >= bound) continue;
            const Trial& shared = sharedTrials_[c->shared];
            const int b = c->choice.byte;
            uint32_t dd = shared.d, written = 0;
            const int score = shared.cost + Slot(st, shared.kept, dd, b, c->firstPair + kFrom, written);
            if (score >= bound) continue;
            Trial& tr = looks_[m];
            CopyShort(pl, shared, tr);
            tr.d = dd;
            tr.cost = score;
            if (st.put >= 0) tr.kept[st.put] = written;
            if (kFrom == 0) {
                Steps(pl, tr, b, c->firstPair, 1, 2, bound);
                if (tr.cost >= bound) continue;
            }
            lowest.Add(tr.cost);
            taken[m] = c->choice;
            taken[m].look = uint16_t(m);
            taken[m].score = tr.cost;
            ++m;
        }
    }

    // Picks the next code byte (and whether it is an escape) at the slot (r, j).
    Choice Decide(int r, int j, OpKind pending, uint32_t d, bool allowEscape) {
        const Plan pl = MakePlan(r, j, pending);
        const Candidates& list = candidates_[allowEscape];
        // A short look first, then a full look at the best few.
        const size_t keep = std::min<size_t>(16, list.all.size());
        Choice* cands = taken_.data();
        const size_t m = ShortLook(pl, d, list, cands, keep);
        std::partial_sort(cands, cands + keep, cands + m,
                          [](const Choice& a, const Choice& b) { return a.score < b.score; });
        Choice best = cands[0];
        double bestScore = 1e300;
        const int shortSteps = std::min(2, pl.steps), steps = std::min(kWindow, pl.steps);
        for (size_t i = 0; i < keep; ++i) {
            // A try that cannot be taken may stop early: one that costs more than the best so
            // far, or as much unless it is a plain entry against an escape.
            const bool evenWins = best.escape && !cands[i].escape;
            const int stopAt = bestScore < INT_MAX ? int(bestScore) + (evenWins ? 1 : 0) : INT_MAX;
            Trial& tr = looks_[cands[i].look];
            Steps(pl, tr, cands[i].byte, FirstPair(cands[i].escape, cands[i].byte), shortSteps, steps, stopAt);
            double sc = tr.cost;
            // Prefer plain entries over escapes at equal cost.
            if (sc < bestScore - 1e-9 || (sc < bestScore + 1e-9 && best.escape && !cands[i].escape)) {
                bestScore = sc;
                best = cands[i];
            }
        }
        return best;
    }

    const Tables& t_;
    bool is565_;
    bool partial_;
    int w_, h_, words_;
    const std::vector<uint16_t>& src_;
    std::vector<std::vector<uint32_t>> rows_;
    std::vector<std::vector<Op>> ops_;
    std::vector<uint16_t> shown_;
    std::vector<uint8_t> code_;
    std::vector<LumaBest> memo_ = std::vector<LumaBest>(size_t(1) << kMemoBits);
    Candidates candidates_[2];  // without and with escapes
    std::vector<Trial> sharedTrials_ = std::vector<Trial>(2 * kShared);  // ShortLook's shared beginnings
    std::vector<int> sharedCost_ = std::vector<int>(2 * kShared);         // ... and their costs
    std::vector<Trial> looks_ = std::vector<Trial>(511);                 // ... and the tries it took in
    std::vector<Choice> taken_ = std::vector<Choice>(511);               // ... with their choices
    int entry_ = 0, pair_ = 0;
};

bool Encodable(const VvlRowParams& p) {
    if (p.codec < 1 || p.codec > 16 || !kCodecConfig[p.codec].allow[std::clamp(p.variant, 0, 3)]) return false;
    if (p.variant < 1 || p.variant > 3 || p.deltaSet < 0 || p.deltaSet >= kDeltaSets) return false;
    int source = (p.codec & 1) ? 1 : p.escape;
    return source >= 1 && source <= 3;
}

int SourceOf(const VvlRowParams& p) { return (p.codec & 1) ? 1 : p.escape; }

// The slots of one block of a full or partial row.
void BlockOps(std::vector<Op>& ops, int kind, int b, bool show) {
    int q = 2 * b;
    if (kind != 2) ops.push_back({kOpChroma, q, show});
    ops.push_back({kOpLuma, q, show});
    if (kind == 1) ops.push_back({kOpChroma, q + 1, show});
    ops.push_back({kOpLuma, q + 1, show});
}

VvlHeader BaseHeader(const VvlRowParams& p) {
    VvlHeader h;
    h.seed = p.seed;
    h.codec = p.codec;
    h.deltaSet = p.deltaSet;
    h.escape = p.escape;
    h.variant = p.variant;
    if (p.stretch) h.flags |= kFlagStretch;
    if (p.interStream) h.flags |= kFlagInter;
    if (p.interStream && p.key) h.flags |= kFlagKey;
    return h;
}

}  // namespace

VvlEncoded VvlEncodeRowFrame(const VvlRowParams& p, int w, int h, const std::vector<uint16_t>& source,
                             const std::vector<uint16_t>* previous) {
    VvlEncoded out;
    const bool inter = p.interStream && !p.key;
    if (!Encodable(p) || w < 0 || h < 0 || source.size() != size_t(w) * size_t(h)) return out;
    if (inter && (h % 4 || !previous || previous->size() != source.size())) return out;
    if (p.variant < 2 && (p.interStream || p.stretch)) return out;
    const Tables t = MakeTables(p.deltaSet, SourceOf(p), p.is565);
    Encoder enc(t, p.is565, false, w, h, source, nullptr);
    const int blocks = w / 4, step = (blocks + 7) >> 3;
    std::vector<uint8_t> maps;
    if (inter) {
        // The frame buffer holds the previous picture; blocks close enough to it stay.
        auto& rows = enc.Rows();
        for (int r = 1; r <= h; ++r)
            for (int q = 0; q < 2 * blocks; ++q)
                rows[size_t(r)][size_t(q)] = uint32_t((*previous)[size_t(r - 1) * size_t(w) + size_t(2 * q)]) |
                                             uint32_t((*previous)[size_t(r - 1) * size_t(w) + size_t(2 * q) + 1]) << 16;
        maps.assign(size_t(h / 4) * size_t(step), 0);
        out.unchanged.assign(size_t(h / 4) * size_t(blocks), 0);
        for (int g = 0; g < h / 4; ++g) {
            for (int b = 0; b < blocks; ++b) {
                int worst = 0;
                for (int y = 4 * g; y < 4 * g + 4; ++y)
                    for (int x = 4 * b; x < 4 * b + 4; ++x)
                        worst = std::max(worst, VvlChannelDiff(source[size_t(y) * size_t(w) + size_t(x)],
                                                               (*previous)[size_t(y) * size_t(w) + size_t(x)], p.is565));
                if (worst <= p.skipTolerance) {
                    maps[size_t(g) * size_t(step) + size_t(b >> 3)] |= uint8_t(1u << (b & 7));
                    out.unchanged[size_t(g) * size_t(blocks) + size_t(b)] = 1;
                }
            }
        }
    }
    for (int r = 1; r <= h; ++r) {
        int kind = RowKind(p.codec, r);
        auto& ops = enc.Ops()[size_t(r)];
        for (int b = 0; b < blocks; ++b) {
            if (inter && out.unchanged[size_t((r - 1) / 4) * size_t(blocks) + size_t(b)])
                ops.push_back({kOpAssign, 2 * b + 1, false});
            else
                BlockOps(ops, kind, b, false);
        }
    }
    enc.Run();

    VvlHeader hd = BaseHeader(p);
    hd.width = w;
    hd.height = h;
    out.frame = VvlWriteHeader(hd);
    out.frame.insert(out.frame.end(), maps.begin(), maps.end());
    out.frame.insert(out.frame.end(), enc.Code().begin(), enc.Code().end());
    out.decoded.assign(size_t(w) * size_t(h), 0);
    for (int r = 1; r <= h; ++r)
        for (int q = 0; q < 2 * blocks; ++q) {
            uint32_t v = enc.Rows()[size_t(r)][size_t(q)];
            out.decoded[size_t(r - 1) * size_t(w) + size_t(2 * q)] = uint16_t(v);
            out.decoded[size_t(r - 1) * size_t(w) + size_t(2 * q) + 1] = uint16_t(v >> 16);
        }
    return out;
}

VvlEncoded VvlEncodeRowPartial(const VvlRowParams& p, int x, int y, int w, int h, int fullW, int fullH,
                               const std::vector<uint16_t>& source, const std::vector<uint16_t>& under,
                               const std::vector<uint8_t>& codes) {
    VvlEncoded out;
    const size_t n = size_t(w) * size_t(h);
    if (!Encodable(p) || p.variant < 2 || p.interStream || w < 0 || h < 0 || h % 4) return out;
    if (source.size() != n || under.size() != n) return out;
    const int blocks = w / 4, step = (blocks + 3) >> 2, groups = h / 4;
    std::vector<uint8_t> code(size_t(groups) * size_t(blocks), 0);
    if (!codes.empty()) {
        if (codes.size() != code.size()) return out;
        code = codes;
    } else {
        for (int g = 0; g < groups; ++g)
            for (int b = 0; b < blocks; ++b) {
                bool same = true;
                for (int yy = 4 * g; yy < 4 * g + 4; ++yy)
                    for (int xx = 4 * b; xx < 4 * b + 4; ++xx)
                        same = same && source[size_t(yy) * size_t(w) + size_t(xx)] == under[size_t(yy) * size_t(w) + size_t(xx)];
                code[size_t(g) * size_t(blocks) + size_t(b)] = same ? 0 : 1;
            }
    }
    const Tables t = MakeTables(p.deltaSet, SourceOf(p), p.is565);
    Encoder enc(t, p.is565, true, w, h, source, &under);
    std::vector<uint8_t> maps(size_t(groups) * size_t(step), 0);
    for (int g = 0; g < groups; ++g)
        for (int b = 0; b < blocks; ++b)
            maps[size_t(g) * size_t(step) + size_t(b >> 2)] |=
                uint8_t((code[size_t(g) * size_t(blocks) + size_t(b)] & 3) << ((b & 3) * 2));
    for (int r = 1; r <= h; ++r) {
        int kind = RowKind(p.codec, r);
        auto& ops = enc.Ops()[size_t(r)];
        for (int b = 0; b < blocks; ++b) {
            int c = code[size_t((r - 1) / 4) * size_t(blocks) + size_t(b)] & 3;
            if (c == 0) {
                ops.push_back({kOpZero, 2 * b, false});
                continue;
            }
            BlockOps(ops, kind, b, c == 1);
            if (c >= 2) {
                ops.push_back({kOpSelect, 2 * b, false});
                ops.push_back({kOpSelect, 2 * b + 1, false});
            }
        }
    }
    enc.Run();

    VvlHeader hd = BaseHeader(p);
    hd.flags |= kFlagPartial;
    hd.width = fullW;
    hd.height = fullH;
    hd.partX = x;
    hd.partY = y;
    hd.partW = w;
    hd.partH = h;
    out.frame = VvlWriteHeader(hd);
    out.frame.insert(out.frame.end(), maps.begin(), maps.end());
    out.frame.insert(out.frame.end(), enc.Code().begin(), enc.Code().end());
    out.decoded = enc.Shown();
    return out;
}

}  // namespace dk
