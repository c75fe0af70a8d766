#include "converter/ChildLifetime.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

void EndWithParent(pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died between the fork and the line above; the
    // child then belongs to another process and nothing would tell it.
    if (::getppid() != parent)
        ::_exit(1);
}
