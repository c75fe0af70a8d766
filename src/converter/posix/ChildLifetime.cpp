#include "converter/ChildLifetime.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

void EndRunsWithThisProgram()
{
    // Each converter is tied to the program as it starts.
}

void EndWithThisProgram(QProcess& process)
{
    // After what the process already does in the child (the side channel's
    // descriptor); only async-signal-safe calls there.
    process.setChildProcessModifier([before = process.childProcessModifier(), parent = ::getpid()] {
        if (before)
            before();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The program may have died between the fork and the line above;
        // the child then belongs to another process and nothing would tell
        // it.
        if (::getppid() != parent)
            ::_exit(1);
    });
}
