// The game: one run of orbit, in its window.
#include "game/entry.h"

int main() {
    return RunOrbit();
}
