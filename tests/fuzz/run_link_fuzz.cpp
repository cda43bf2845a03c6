// Feeds arbitrary text to the reading of a run's link. Whatever it accepts must be written
// back in the one spelling that reads to the same run, and replay without throwing; whatever
// it rejects must be rejected with its words, never another exception.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Run run;
    try {
        run = RunFromFragment(text);
    } catch (const RunLinkError& e) {
        if (std::string(e.what()).rfind("the link", 0) != 0) std::abort();
        return 0;
    }
    if (!IsRunFragment(text)) std::abort();
    const std::string fragment = RunFragment(run);
    if (!(RunFromFragment(fragment) == run) || RunFragment(RunFromFragment(fragment)) != fragment)
        std::abort();
    const RunReplay replay = ReplayRun(run);
    if (replay.fits != replay.problem.empty()) std::abort();
    return 0;
}
