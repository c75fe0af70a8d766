#include "converter/ChildLifetime.h"

#include <windows.h>

void EndRunsWithThisProgram()
{
    // Children join their parent's job. The handle stays open for the
    // program's life: the system closes it at the end, and the job's
    // processes go with it. A program already in a job that allows none
    // inside it keeps its runs going, as before.
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !::AssignProcessToJobObject(job, ::GetCurrentProcess()))
        ::CloseHandle(job);
}

void EndWithThisProgram(QProcess&)
{
    // The job object sees to it.
}
