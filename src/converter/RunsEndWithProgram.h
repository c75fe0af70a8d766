#pragma once

// Makes every converter this program starts end when the program does,
// however it ends. Called once at start-up. On Linux each run sees to it
// itself; on Windows the program puts itself in a job object that kills
// what is in it once its last handle closes, with the program.
void EndRunsWithThisProgram();
