// `orbit-level play` on Windows: the game beside this program, started on the two levels from
// a private temporary folder and waited for. (tools/play.cpp is the POSIX version.)
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/play.h"

namespace fs = std::filesystem;

// The path comes from this running module's own file name; a failure (0) or a name that filled the
// whole buffer, and so may be cut short, gives an empty path.
fs::path GameBesideThisProgram() {
    wchar_t self[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, self, sizeof self / sizeof self[0]);
    if (n == 0 || n >= sizeof self / sizeof self[0]) return {};
    return fs::path(self).parent_path() / "orbit.exe";
}

namespace {

bool WriteLevel(const fs::path& path, const Level& level) {
    const std::vector<uint8_t> bytes = EncodeLevel(level);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The write succeeds only if the stream, opened and written, is still good after the flush.
    return bool(out.flush());
}

}  // namespace

int PlayInPrivateFolder(const fs::path& game, const Level& one, const Level& two) {
    std::error_code error;
    // One folder per process id; whatever an earlier process with the same id left there is
    // removed first.
    const fs::path dir =
        fs::temp_directory_path(error) / ("orbit-play-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir, error);
    if (!fs::create_directory(dir, error) || !fs::copy_file(game, dir / "orbit.exe", error) ||
        !WriteLevel(dir / "1", one) || !WriteLevel(dir / "2", two)) {
        std::fprintf(stderr, "orbit-level: cannot prepare the game in %s: %s\n",
                     dir.string().c_str(), error ? error.message().c_str() : "write failed");
        fs::remove_all(dir, error);
        return 1;
    }
    // Quoted so that a space in the temporary folder's path does not split the command line.
    std::wstring command = L"\"" + (dir / "orbit.exe").wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    int status = 1;
    // The game runs with the private folder as its working directory, where levels 1 and 2 lie
    // beside it; status stays 1 if it cannot start.
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       dir.wstring().c_str(), &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        status = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        std::fprintf(stderr, "orbit-level: cannot start %s (error %lu)\n", game.string().c_str(),
                     static_cast<unsigned long>(GetLastError()));
    }
    // The folder is removed whether or not the game ran.
    fs::remove_all(dir, error);
    return status;
}
