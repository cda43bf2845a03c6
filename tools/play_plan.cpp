// `orbit-level play --plan` and `--record`: the game's own loop and window in this process,
// with the keys of a plan, and the keys as they were played kept. A plan holds keys frame by
// frame and a win can hang on a single frame, so the keys are given to the frame that asks
// for them (the game's input source) rather than sent as window events, which would land on
// whichever frame happened to read them.
#include <cfenv>
#include <csignal>
#include <cstdio>
#include <iterator>

#include "game/game.h"
#include "game/input.h"
#include "levels/memory_files.h"
#include "platform/sdl_platform.h"
#include "tools/play.h"
#include "tools/reports.h"

namespace {

// The ending signal that asked a recorded game to stop; 0 while none has.
volatile std::sig_atomic_t endingSignal = 0;

extern "C" void NoteEndingSignal(int signal) {
    endingSignal = signal;
}

// While a game is recorded, Ctrl-C, Ctrl-\, SIGTERM and SIGHUP are noted rather than ending
// the program at once, so that the keys played so far can be kept. A signal this program was
// told to ignore stays ignored. The handlers before are put back at the end.
class EndingSignalsNoted {
  public:
    EndingSignalsNoted() {
        endingSignal = 0;
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            before_[i] = std::signal(kSignals[i], NoteEndingSignal);
            if (before_[i] == SIG_IGN) std::signal(kSignals[i], SIG_IGN);
        }
    }
    ~EndingSignalsNoted() {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            if (before_[i] != SIG_ERR) std::signal(kSignals[i], before_[i]);
    }
    EndingSignalsNoted(const EndingSignalsNoted&) = delete;
    EndingSignalsNoted& operator=(const EndingSignalsNoted&) = delete;

  private:
    static constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
    void (*before_[std::size(kSignals)])(int) = {};
};

const char* SignalName(int signal) {
    if (signal == SIGINT) return "Interrupt";
    if (signal == SIGTERM) return "Terminated";
    if (signal == SIGHUP) return "Hangup";
    if (signal == SIGQUIT) return "Quit";
    return "?";
}

// Thrown from the input source in place of the next frame's keys once an ending signal has
// arrived: the game stops between two frames, and every frame played so far is whole.
struct StoppedBySignal {};

class StopOnSignal final : public InputSource {
  public:
    explicit StopOnSignal(InputSource& from) : from_(from) {}
    FrameInput Next(Platform& platform) override {
        if (endingSignal != 0) throw StoppedBySignal{};
        return from_.Next(platform);
    }

  private:
    InputSource& from_;
};

}  // namespace

int PlayPlan(const Level& one, const Level& two, const Plan& plan, std::vector<Plan>* recorded,
             int* stoppedBy) {
    std::fesetenv(FE_DFL_ENV);  // the game's arithmetic, whatever this process inherited
    MemoryLevelFiles files;
    files.files["1"] = EncodeLevel(one);
    files.files["2"] = EncodeLevel(two);
    GameState state;
    try {
        const std::unique_ptr<Platform> window = MakeSdlPlatform();
        ListedInput keys(InputsOf(plan));
        StopOnSignal stoppable(keys);
        RecordingInput recording(stoppable, state);
        Ending ending = Ending::None;
        if (recorded) {
            const EndingSignalsNoted noted;
            try {
                ending = RunGame(state, *window, files, recording);
            } catch (const StoppedBySignal&) {
            }
            recorded->clear();
            for (const std::vector<FrameInput>& level : recording.ByLevel())
                recorded->push_back(PlanOf(level));
        } else {
            ending = RunGame(state, *window, files, recording);
        }
        const size_t frame = keys.asked();  // the frame that ended the game
        if (ending == Ending::None) {
            if (stoppedBy) *stoppedBy = endingSignal;
            std::printf("the game was stopped after frame %zu, in level %d, by signal %d (%s)\n",
                        frame, state.Level, static_cast<int>(endingSignal),
                        SignalName(endingSignal));
            return 0;
        }
        std::printf("%s\n", GameEndedReport(frame, state.Level, ending, plan.size()).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 255;
}
