// Frame pacing: each frame is followed by a status request (CSI 5 n), whose
// answer tells that the terminal has taken every byte before it. The answers'
// delays tell the line: a delay is the round trip plus the time the line
// takes to carry the bytes ahead of the request, so the smallest delay seen
// is the round trip (with the few bytes of that request), and how much longer
// a larger frame takes tells the line's rate. A frame waits only while the
// line is still busy with what was sent before, so over a fast line with a
// long round trip every frame goes out at once and whole, and over a slow
// one the frames made meanwhile merge into one and are cut to what the line
// carries in a tenth of a second. Plain code: the caller passes the time in
// milliseconds of a steady clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// The longest an answer is awaited before it is given up on (FramePacing's
// patienceMs): this long where nothing tells how long it should take; where
// the answers do, four times that, within this.
inline constexpr uint64_t kDefaultPatienceMs = 10000;

// A status request sent and not yet answered.
struct PacedRequest {
    uint32_t number;  // the count of answers that answers it
    uint64_t sentAt;
    size_t bytes;       // sent since the request before it, this one's own included
    bool clean;         // nothing was owed when it went: its delay is the line's alone
    uint64_t expectMs;  // the delay its answer was expected to have
};

// An answered request's bytes and delay.
struct PacingSample {
    size_t bytes;
    uint64_t ms;
};

inline constexpr size_t kPacingSamples = 16;  // the recent answers the estimates come from
inline constexpr size_t kMaxOwedKept = 64;    // owed requests remembered; older ones still count

struct FramePacing {
    uint64_t patienceMs = kDefaultPatienceMs;
    uint32_t asked = 0;         // requests sent
    uint32_t answered = 0;      // answers taken
    bool answering = false;     // the terminal answers: frames may wait for it
    size_t unasked = 0;         // bytes sent since the last request
    uint64_t firstAskedAt = 0;  // when the first request went
    std::deque<PacedRequest> owed;
    PacingSample samples[kPacingSamples] = {};
    size_t sampleCount = 0, nextSample = 0;
    uint64_t bytesPerSecond = 0;  // the line's rate; 0 unknown, kUnlimitedRate fast
    uint64_t lineFreeAt = 0;      // when the line has carried every byte sent, at that rate
};

inline constexpr uint64_t kUnlimitedRate = UINT64_MAX;

// Bytes written with no request after them (the modes set at the start):
// they count for the next request.
void PacingWrote(FramePacing& p, size_t bytes);
// A request sent at `now` right behind `bytes` bytes (a frame, or nothing).
void PacingAsked(FramePacing& p, size_t bytes, uint64_t now);
// The decoder's count of status answers so far, read at `now`.
void PacingAnswers(FramePacing& p, uint32_t answers, uint64_t now);
// Whether an answer is owed.
bool PacingOwed(const FramePacing& p);
// Whether the next frame must wait: the terminal answers, and the line is
// still busy with the frames before it. An answer owed past its patience is
// given up on: frames go unpaced until the terminal answers again.
bool PacingBehind(FramePacing& p, uint64_t now);
// When, after `now`, PacingBehind may change without an answer coming;
// UINT64_MAX never.
uint64_t PacingWaitEnd(const FramePacing& p, uint64_t now);
// The bytes the next frame may hold (kWholeFrame: no limit).
size_t PacingFrameLimit(const FramePacing& p);
// Until when an answer is owed and still awaited; 0 when none is.
uint64_t PacingAnswerDue(const FramePacing& p);
// At the end, after the last request was sent at `now`: until when to wait
// for the answers still owed.
uint64_t PacingDrainEnd(const FramePacing& p, uint64_t now);
// The terminal was someone else's meanwhile: no owed answer is awaited.
void PacingForget(FramePacing& p);
