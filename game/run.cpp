// A run replayed: its keys through the game's own loop and level changes, without a window,
// and the claim of its link checked against what they do.
#include "game/run.h"

#include "game/endings.h"
#include "game/game.h"
#include "game/input.h"
#include "levels/level_file.h"
#include "levels/memory_files.h"

namespace {

// The game's window, unseen: nothing is drawn and no key is held but the run's; Esc is
// pressed once every key of the run has been read, so that the game stops where its keys
// run out, after that frame, as a player's Esc stops it.
class Unseen final : public Platform {
  public:
    Unseen(const ListedInput& keys, size_t frames) : keys_(keys), frames_(frames) {}
    void OpenWindow(int, int) override {}
    void SetClsColor(int, int, int) override {}
    void SetColor(int, int, int) override {}
    void DrawOval(float, float, float, float) override {}
    void DrawRect(float, float, float, float) override {}
    void Cls() override {}
    void Flip() override {}
    bool KeyDown(int) override { return false; }
    int KeyHits(int code) override { return code == kKeyEsc && keys_.asked() >= frames_; }

  private:
    const ListedInput& keys_;
    size_t frames_;
};

// What the keys did: how and where the game ended, and the frame level 1 was won in (0 when
// it was not).
struct Played {
    RunReplay replay;
    size_t won = 0;
};

Played Play(const Run& run) {
    Played played;
    RunReplay& r = played.replay;
    const size_t frames = run.plans[0].size() + run.plans[1].size();
    MemoryLevelFiles files;
    files.Set("1", run.levels[0]);
    files.Set("2", run.levels[1]);
    Plan keys = run.plans[0];
    keys.insert(keys.end(), run.plans[1].begin(), run.plans[1].end());
    ListedInput listed(InputsOf(keys));
    GameState state;
    RecordingInput recording(listed, state);
    Unseen window(listed, frames);
    try {
        const Ending ending = RunGame(state, window, files, recording);
        // Esc is the keys running out, unless the game ended by its rules first.
        r.ending = ending == Ending::Quit ? Ending::None : ending;
    } catch (const ReadError&) {
        // The level just entered ends before its counts are met: said as the tools say it.
        const int level = state.Level;
        std::string why = "does not read";
        try {
            (void)DecodeLevel(run.levels[level - 1]);
        } catch (const LevelFileError& e) {
            why = e.what();
        }
        r.problem = "the run's level " + std::to_string(level) + " " + why;
    }
    r.frame = listed.asked();
    r.level = state.Level;
    if (state.Level == 2) played.won = recording.ByLevel().front().size();
    return played;
}

// A claim in words: "every coin of both levels was taken in frame 1565".
std::string Claim(Ending ending, size_t frame) {
    return std::string(EndingInWords(ending)) + " in frame " + std::to_string(frame);
}

}  // namespace

RunReplay ReplayRun(const Run& run) {
    const size_t one = run.plans[0].size(), frames = one + run.plans[1].size();
    if (one == 0) {
        RunReplay none;
        none.problem = "the run has no keys for level 1";
        return none;
    }
    const Played played = Play(run);
    RunReplay r = played.replay;
    if (!r.problem.empty()) return r;
    const std::string ends =
        r.ending == Ending::None
            ? "its keys run out in frame " + std::to_string(r.frame) + " with the game going on"
            : "it ends in frame " + std::to_string(r.frame) + ": " + EndingInWords(r.ending);
    if (played.won > 0 && played.won != one)
        r.problem = "level 1 is won in frame " + std::to_string(played.won) + ", but the run has " +
                    std::to_string(one) + " frames of keys for it";
    else if (r.frame < frames)
        r.problem = "the run has " + std::to_string(frames) +
                    " frames of keys, but the game ends in frame " + std::to_string(r.frame) +
                    ": " + EndingInWords(r.ending);
    else if (played.won == 0 && run.plans[1].size() > 0)
        r.problem = "the run has keys for level 2, but level 1 is not won by the end of its " +
                    std::to_string(one) + " frames of keys";
    else if (run.ending == Ending::None)
        r.problem = "the run claims no ending, but " + ends;
    else if (run.ending != (r.ending == Ending::None ? Ending::Quit : r.ending) ||
             run.frame != r.frame)
        r.problem = "the run claims " + Claim(run.ending, run.frame) + ", but " + ends;
    r.fits = r.problem.empty();
    return r;
}

Run WithPlayedEnding(Run run) {
    const RunReplay r = run.plans[0].empty() ? RunReplay{} : Play(run).replay;
    run.ending =
        r.ending == Ending::None && r.frame > 0 && r.problem.empty() ? Ending::Quit : r.ending;
    run.frame = r.frame;
    return run;
}
