// The game: one run of orbit, in its window.
#include "app/entry.h"

int main() {
    return RunOrbit();
}
