#pragma once

class QProcess;

// Every converter this program starts ends when the program does, however
// it ends (a signal, a lost display, a crash), so it removes its temporary
// file and writes nothing. EndRunsWithThisProgram is called once at
// start-up, EndWithThisProgram for each converter before it starts. On Linux
// each converter asks the system, between fork and exec, for SIGTERM when
// the program ends; on Windows the program puts itself in a job object that
// kills what is in it once its last handle closes, with the program.
void EndRunsWithThisProgram();
void EndWithThisProgram(QProcess& process);
