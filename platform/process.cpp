/*
 * Opens the null device on any closed descriptor among 0-2, input read-only and outputs
 * write-only, then ignores SIGPIPE; on Windows it does nothing.
 */
#include "platform/process.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#endif

void PrepareStandardStreams() {
#ifndef _WIN32
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        // open takes the lowest free number, which is fd itself unless a lower one is free.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {  // a lower descriptor was closed too: move it up
            dup2(opened, fd);
            close(opened);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
#endif
}
