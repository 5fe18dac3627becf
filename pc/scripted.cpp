/*
 * Runs a program against a script: scheduled events change the machine's public state, and the
 * overridden calls answer from it. Polls move the clock through Advance, which fires due events
 * and counts idle polls, while ReadKey jumps straight to the next event when no key is queued.
 * Input that never comes ends in ScriptStalled, and the free functions read or fill text video
 * memory directly.
 */
#include "pc/scripted.h"

#include <algorithm>
#include <cstring>

void ScriptedMachine::At(uint32_t tick, std::function<void(ScriptedMachine&)> apply) {
    events_.push_back(Event{tick, std::move(apply)});
    // Stable, so events given the same tick fire in the order they were added.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Event& a, const Event& b) { return a.atTick < b.atTick; });
}

void ScriptedMachine::FireDue() {
    while (!events_.empty() && events_.front().atTick <= ticks) {
        // Taken off the queue before it runs, because apply may call At and reorder or reallocate
        // events_.
        Event e = std::move(events_.front());
        events_.erase(events_.begin());
        e.apply(*this);
    }
}

void ScriptedMachine::Advance(uint32_t by) {
    ticks += by;
    FireDue();
    if (++idlePolls_ > pollLimit) throw ScriptStalled{};
}

KeyCode ScriptedMachine::ReadKey() {
    FireDue();
    while (keys.empty()) {
        if (events_.empty()) throw ScriptStalled{};
        ticks = std::max(ticks, events_.front().atTick);
        FireDue();
    }
    // Only a key actually read resets the count; KeyReady returning true does not.
    idlePolls_ = 0;
    const KeyCode k = keys.front();
    keys.pop_front();
    return k;
}

bool ScriptedMachine::KeyReady() {
    Advance(ticksPerPoll);
    return !keys.empty();
}

uint8_t ScriptedMachine::ShiftFlags() {
    FireDue();
    return shiftFlags;
}

MouseRegs ScriptedMachine::Mouse(MouseRegs in) {
    mouseCalls.push_back(in.ax);
    MouseRegs out = in;
    switch (in.ax) {
        case 0:
            out.ax = resetAx;
            out.bx = resetBx;
            pointer.Count(in.ax);
            break;
        case 1:
        case 2:
            pointer.Count(in.ax);
            break;
        case 3:
            // Advancing first lets an event due at this poll show in the state returned below.
            Advance(ticksPerPoll);
            out.bx = buttons;
            out.cx = mouseX;
            out.dx = mouseY;
            break;
        default:
            break;
    }
    return out;
}

void ScriptedMachine::SetMouse(uint16_t col, uint16_t row, uint16_t buttonState) {
    // Cell 10 becomes 80, the left edge of that cell in virtual units.
    mouseX = static_cast<uint16_t>(col * 8);
    mouseY = static_cast<uint16_t>(row * 8);
    buttons = buttonState;
}

void ScriptedMachine::InstallMouse(uint16_t buttonCount) {
    vector = FarPointer{0x1234, 0xC800};
    resetAx = 0xFFFF;
    resetBx = buttonCount;
}

void ScriptedMachine::Exit(int code) {
    throw ProgramEnded{code};
}

std::string ScreenRow(int row) {
    const uint8_t* mem = VideoMemory(kColourTextSegment) + row * kRowBytes;
    std::string text(kScreenCols, ' ');
    for (int c = 0; c < kScreenCols; ++c) text[c] = static_cast<char>(mem[c * kCellBytes]);
    return text;
}

uint8_t CharAt(int col, int row) {
    return VideoMemory(kColourTextSegment)[row * kRowBytes + col * kCellBytes];
}
uint8_t AttrAt(int col, int row) {
    return VideoMemory(kColourTextSegment)[row * kRowBytes + col * kCellBytes + 1];
}

void ClearVideo(uint8_t ch, uint8_t attr) {
    uint8_t* mem = VideoMemory(kColourTextSegment);
    for (int i = 0; i < kVideoBytes; i += kCellBytes) mem[i] = ch, mem[i + 1] = attr;
}
