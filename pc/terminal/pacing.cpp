// Frame pacing: the answers' delays measured, the round trip told from the
// line's rate, and the waits they give.
#include "pc/terminal/pacing.h"

#include <algorithm>

#include "pc/terminal/renderer.h"

namespace {

// Where the line is seen to take bytes slowly, a frame holds no more than it
// carries in this time, so that the frame it is busy with when the keys stop
// is short and the next one brings the newest screen.
constexpr uint64_t kFrameAimMs = 100;
// No frame is cut shorter; an answer tells the rate only for a frame at least
// this much larger than the one that measured the round trip.
constexpr size_t kMinFrameBytes = 256;
// A frame may go while the line still holds this much of the ones before it.
constexpr uint64_t kQueueSlackMs = 20;
// An answer is given up on after this many times the delay it was expected
// to have, and never sooner than kMinPatienceMs.
constexpr uint64_t kPatienceRounds = 4;
constexpr uint64_t kMinPatienceMs = 200;
// At the end the answers owed are awaited twice their expected delay, at
// least kMinDrainMs (reports the terminal sent before the modes went off);
// from a terminal not heard from yet, kUnheardMs after its first request.
constexpr uint64_t kDrainRounds = 2;
constexpr uint64_t kMinDrainMs = 150;
constexpr uint64_t kUnheardMs = 500;

bool RateLimited(const FramePacing& p) {
    return p.bytesPerSecond != 0 && p.bytesPerSecond != kUnlimitedRate;
}

uint64_t LineMs(const FramePacing& p, size_t bytes) {
    return RateLimited(p) ? bytes * 1000 / p.bytesPerSecond : 0;
}

// The sample with the smallest delay, of the fewest bytes among equals: the
// round trip, with its bytes.
const PacingSample* RoundTrip(const FramePacing& p) {
    const PacingSample* best = nullptr;
    for (size_t i = 0; i < p.sampleCount; ++i) {
        const PacingSample& s = p.samples[i];
        if (best == nullptr || s.ms < best->ms || (s.ms == best->ms && s.bytes < best->bytes))
            best = &s;
    }
    return best;
}

// The delay an answer to a request behind `bytes` should have, the line
// being free: the round trip and the bytes at the line's rate; while the rate
// is unknown, the longest delay seen; with nothing seen, the patience.
uint64_t ExpectedMs(const FramePacing& p, size_t bytes) {
    const PacingSample* trip = RoundTrip(p);
    if (trip == nullptr) return p.patienceMs;
    if (p.bytesPerSecond != 0) return trip->ms + LineMs(p, bytes);
    uint64_t longest = 0;
    for (size_t i = 0; i < p.sampleCount; ++i) longest = std::max(longest, p.samples[i].ms);
    return longest;
}

uint64_t GiveUpAt(const FramePacing& p, const PacedRequest& r) {
    const uint64_t wait = std::max(kPatienceRounds * r.expectMs, kMinPatienceMs);
    return r.sentAt + std::min(wait, p.patienceMs);
}

// The rate from the recent answers: how much longer than the round trip's a
// larger frame's answer took, the fastest such pair counting (delays only
// grow by what else the terminal and the link did meanwhile). Kept when no
// pair tells it.
void EstimateRate(FramePacing& p) {
    const PacingSample* trip = RoundTrip(p);
    uint64_t best = 0;
    for (size_t i = 0; i < p.sampleCount; ++i) {
        const PacingSample& s = p.samples[i];
        if (s.bytes < trip->bytes + kMinFrameBytes) continue;
        if (s.ms <= trip->ms) {
            best = kUnlimitedRate;
            break;
        }
        best = std::max<uint64_t>(best, (s.bytes - trip->bytes) * 1000 / (s.ms - trip->ms));
    }
    if (best != 0) p.bytesPerSecond = best;
}

size_t OwedBytes(const FramePacing& p) {
    size_t sum = 0;
    for (const PacedRequest& r : p.owed) sum += r.bytes;
    return sum;
}

}  // namespace

bool PacingOwed(const FramePacing& p) {
    return p.answered < p.asked;
}

void PacingWrote(FramePacing& p, size_t bytes) {
    p.unasked += bytes;
}

void PacingAsked(FramePacing& p, size_t bytes, uint64_t now) {
    const bool clean = !PacingOwed(p);
    // Answers to requests forgotten may still come: they count for none after.
    p.asked = std::max(p.asked, p.answered) + 1;
    if (p.asked == 1) p.firstAskedAt = now;
    const size_t total = p.unasked + bytes;
    p.unasked = 0;
    const uint64_t queued = p.lineFreeAt > now ? p.lineFreeAt - now : 0;
    if (RateLimited(p)) p.lineFreeAt = std::max(p.lineFreeAt, now) + LineMs(p, total);
    if (p.owed.size() == kMaxOwedKept) p.owed.pop_front();
    p.owed.push_back({p.asked, now, total, clean, queued + ExpectedMs(p, total)});
}

void PacingAnswers(FramePacing& p, uint32_t answers, uint64_t now) {
    if (answers <= p.answered) return;
    p.answered = answers;
    p.answering = true;
    bool sampled = false;
    while (!p.owed.empty() && p.owed.front().number <= answers) {
        const PacedRequest r = p.owed.front();
        p.owed.pop_front();
        if (!r.clean) continue;
        p.samples[p.nextSample] = {r.bytes, now - r.sentAt};
        p.nextSample = (p.nextSample + 1) % kPacingSamples;
        p.sampleCount = std::min(p.sampleCount + 1, kPacingSamples);
        sampled = true;
    }
    if (sampled) EstimateRate(p);
}

bool PacingBehind(FramePacing& p, uint64_t now) {
    if (!p.answering || !PacingOwed(p)) return false;
    if (p.owed.empty() || now >= GiveUpAt(p, p.owed.front())) {
        p.answering = false;  // unpaced until the terminal answers again
        return false;
    }
    if (p.bytesPerSecond == 0) return true;  // each answer awaited until the line is known
    if (p.bytesPerSecond == kUnlimitedRate) return false;
    if (p.lineFreeAt > now + kQueueSlackMs) return true;
    // However fast the line seemed, no more than it carries in a round trip
    // and the aim is owed at once.
    const PacingSample* trip = RoundTrip(p);
    return OwedBytes(p) >= p.bytesPerSecond * (trip->ms + kFrameAimMs) / 1000;
}

uint64_t PacingWaitEnd(const FramePacing& p, uint64_t now) {
    if (!p.answering || !PacingOwed(p) || p.owed.empty()) return UINT64_MAX;
    uint64_t end = GiveUpAt(p, p.owed.front());
    if (RateLimited(p) && p.lineFreeAt > now + kQueueSlackMs)
        end = std::min(end, p.lineFreeAt - kQueueSlackMs);
    return end;
}

size_t PacingFrameLimit(const FramePacing& p) {
    if (!RateLimited(p)) return kWholeFrame;
    return std::max<size_t>(kMinFrameBytes, p.bytesPerSecond * kFrameAimMs / 1000);
}

uint64_t PacingAnswerDue(const FramePacing& p) {
    if (!PacingOwed(p) || p.owed.empty()) return 0;
    if (p.answered == 0) return p.firstAskedAt + kUnheardMs;
    return p.answering ? GiveUpAt(p, p.owed.front()) : 0;
}

uint64_t PacingDrainEnd(const FramePacing& p, uint64_t now) {
    if (p.answered == 0) {
        const bool unheardLong = p.asked > 0 && now - p.firstAskedAt >= kUnheardMs;
        return now + (unheardLong ? kMinDrainMs : kUnheardMs);
    }
    const uint64_t expect = p.owed.empty() ? 0 : p.owed.back().expectMs;
    return now + std::min(std::max(kDrainRounds * expect, kMinDrainMs), p.patienceMs);
}

void PacingForget(FramePacing& p) {
    p.owed.clear();
    p.asked = p.answered;
    p.unasked = 0;
    p.lineFreeAt = 0;
}
