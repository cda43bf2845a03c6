// orbit-level: the level maker's tool. Packs readable level texts into the game's level
// files and back, checks a level for mistakes, draws it, and proves it can be won.
// Here are the table of its commands (each in a file of its own or of its family, all named
// in tools/commands.h), the usage made from the table, and main.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "tools/commands.h"

namespace {

// One way of calling a command, as the usage shows it.
struct Form {
    const char* synopsis;
    const char* about;  // its lines, each after the first indented to line up
};

// A command: its forms, the options it takes, how many paths it takes (and what is said when
// it is given another number), and what it does.
struct Command {
    const char* name;
    std::vector<Form> forms;
    const char* options;  // each followed by a space
    size_t fewestPaths, mostPaths;
    const char* tooFew;
    const char* tooMany;
    int (*run)(const Arguments&);
};

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"pack",
         {{"pack LEVEL.txt OUT", "write the level file for a level text"}},
         "",
         2,
         2,
         "wrong number of arguments for pack",
         "wrong number of arguments for pack",
         PackCommand},
        {"dump",
         {{"dump FILE", "print a level file as level text"}},
         "",
         1,
         1,
         "wrong number of arguments for dump",
         "wrong number of arguments for dump",
         DumpCommand},
        {"check",
         {{"check FILE",
           "warn about coins no orbit can reach, obstacles on the\n"
           "starting ring, objects outside the arena (status 1 if any)"}},
         "",
         1,
         1,
         "wrong number of arguments for check",
         "wrong number of arguments for check",
         CheckCommand},
        {"render",
         {{"render FILE OUT.png", "draw the level as a 640 x 640 PNG picture"},
          {"render FILE OUT.png --plan PLAN [--angle A] [--radius R]",
           "draw it with the track of a key plan: the player's centre\n"
           "frame by frame (cyan first, magenta last), where each coin\n"
           "is taken (white), where the level ends (green won, red\n"
           "obstacle, grey otherwise); prints the same in words"}},
         "--plan --angle --radius ",
         2,
         2,
         "render needs a level file and a picture to write",
         "render needs a level file and a picture to write",
         RenderCommand},
        {"solve",
         {{"solve FILE [--angle A] [--radius R] [--plan-out PLAN]",
           "find the fewest frames that collect every coin without\n"
           "touching an obstacle; A and R are the Angle and Radius the\n"
           "level starts with (default 0 and 15, the game's start)"},
          {"solve LEVEL1 LEVEL2 [--angle A] [--radius R] [--plan-out PLAN]",
           "solve the whole game: the fewest frames over both levels,\n"
           "LEVEL2 from wherever and whenever LEVEL1 is won; the plans\n"
           "go to PLAN.1 and PLAN.2"},
          {"solve ... [--time-limit S] [--max-states N]",
           "bounds on the search (default 10 s and 40000000\n"
           "states; 0 s: no time limit); past one, or on Ctrl-C, solve\n"
           "gives the best plan found, said not proven shortest"},
          {"solve LEVEL1 LEVEL2 ... --shares",
           "after the answer, where the game's search spent its\n"
           "states: each level alone, then the whole game's level 1\n"
           "and its level 2 by the frame level 1 was won in"}},
         "--angle --radius --plan-out --time-limit --max-states --shares ",
         1,
         2,
         "solve needs a level file",
         "solve takes one or two level files",
         SolveCommand},
        {"play",
         {{"play LEVEL1 [LEVEL2] [--plan PLAN]... [--record PLAN] [--par]",
           "play the game on these levels (level files or level\n"
           "texts; without LEVEL2 the game ends when LEVEL1 is won);\n"
           "with --plan (once per level), watch the plans played;\n"
           "with --record, the keys played go to PLAN.1 and PLAN.2;\n"
           "with --par, a last line with the game's par (solve's\n"
           "fewest frames over both levels)"}},
         "--plan --record --par ",
         1,
         2,
         "play takes one or two levels",
         "play takes one or two levels",
         PlayCommand},
        {"link",
         {{"link LEVEL1 LEVEL2 --plan PLAN1 [--plan PLAN2]",
           "print a run's link (the part after \"#\" of the game\n"
           "page's address): the levels, the plans' keys and the\n"
           "ending they come to, which the page can watch"}},
         "--plan ",
         2,
         2,
         "link takes two levels",
         "link takes two levels",
         LinkCommand},
        {"open-link",
         {{"open-link LINK OUT",
           "write the levels of a run's link (an address or its part\n"
           "after \"#\") to OUT.level1 and OUT.level2 and its keys to\n"
           "the plans OUT.1 and OUT.2; say the ending it claims and\n"
           "whether its keys come to it (status 1 if not)"}},
         "",
         2,
         2,
         "open-link takes a link and a name for the files",
         "open-link takes a link and a name for the files",
         OpenLinkCommand},
    };
    return commands;
}

// The usage, from the table of commands.
std::string UsageText() {
    constexpr size_t kAboutColumn = 26;
    std::string text = "usage: orbit-level COMMAND ...\n\n";
    auto entry = [&](const std::string& synopsis, const std::string& about) {
        text += "  " + synopsis;
        if (synopsis.size() + 2 < kAboutColumn)
            text += std::string(kAboutColumn - 2 - synopsis.size(), ' ');
        else
            text += "\n" + std::string(kAboutColumn, ' ');
        for (char c : about) {
            text += c;
            if (c == '\n') text += std::string(kAboutColumn, ' ');
        }
        text += "\n";
    };
    for (const Command& command : Commands())
        for (const Form& form : command.forms) entry(form.synopsis, form.about);
    entry("--version", "print the version");
    text +=
        "\n"
        "A level text has one object a line, \"coin X Y\" or \"obstacle X Y\" with X and Y in\n"
        "0-65535; \"#\" starts a comment and blank lines are allowed. The level file lists the\n"
        "coins first, then the obstacles, each in the order of the text.\n"
        "\n"
        "A plan file has one run of frames a line: \"A 12\" (A held), \"S 5\" (S held) or\n"
        "\"- 30\" (neither).\n"
        "\n"
        "Exit status: 0 success; 1 a file could not be read or written, check found\n"
        "something, or a link is broken or its run does not fit; 2 wrong arguments;\n"
        "3 solve found that no plan exists; 4 solve gave up.\n"
        "play exits with the game's status.\n";
    return text;
}

int Run(const std::vector<std::string>& args) {
    if (args.empty()) return Usage("no command given");
    const std::string& name = args[0];
    if (name == "--help" || name == "-h" || name == "help") {
        std::cout << UsageText();
        return 0;
    }
    if (name == "--version") {
        std::cout << "orbit-level " ORBIT_VERSION "\n";
        return 0;
    }
    for (const Command& command : Commands()) {
        if (name != command.name) continue;
        Arguments a;
        if (const int usage = ParseArguments(args, command.options, a)) return usage;
        if (a.paths.size() < command.fewestPaths) return Usage(command.tooFew);
        if (a.paths.size() > command.mostPaths) return Usage(command.tooMany);
        return command.run(a);
    }
    return Usage("unknown command " + name);
}

}  // namespace

int Usage(const std::string& problem) {
    std::cerr << "orbit-level: " << problem << "\n\n" << UsageText();
    return 2;
}

int main(int argc, char** argv) {
    // A closed pipe or a full disk on standard output is an error to report, not a signal
    // that ends the program unheard.
    std::signal(SIGPIPE, SIG_IGN);
    // Likewise a file size limit: the write fails, and the temporary file is removed.
    std::signal(SIGXFSZ, SIG_IGN);
#ifdef _WIN32
    SetConsoleOutputCP(kUtf8CodePage);
#endif
    int status = 1;
    try {
        status = Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        std::cerr << "orbit-level: out of memory\n";
    }
    std::cout.flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
        std::cerr << "orbit-level: cannot write to standard output: " << std::strerror(errno)
                  << "\n";
        return 1;
    }
    return status;
}
