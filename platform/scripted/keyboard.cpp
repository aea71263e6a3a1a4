// The scripted keyboard: keys typed ahead and answers given at a wait.
#include <deque>
#include <string>

#include "platform/platform.h"
#include "platform/scripted/world.h"

using namespace world;

bool consoleKeyWaiting() {
    record("keywaiting");
    return !machine.keys.empty();
}

IoStatus consoleReadKey(uint8_t &key) {
    if (machine.keys.empty() && machine.stopsAtWaits > 0) {
        --machine.stopsAtWaits;
        record("readkey resumed");
        return kIoResumed;
    }
    std::deque<uint8_t> &from = machine.keys.empty() ? machine.answers : machine.keys;
    if (from.empty()) {
        record("readkey none");
        return kErrReadFault; // nobody left to answer
    }
    key = from.front();
    from.pop_front();
    // The second code of an extended key pressed at a wait is now waiting.
    if (&from == &machine.answers && key == 0 && !machine.answers.empty()) {
        machine.keys.push_back(machine.answers.front());
        machine.answers.pop_front();
    }
    record("readkey " + std::to_string(key));
    return kIoOk;
}
