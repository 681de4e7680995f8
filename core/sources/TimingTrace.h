// Time marks of the program's own steps (start-up, load, first frame, grab, quit), for finding
// where wall time goes. Off unless the logging category is enabled:
//   QT_LOGGING_RULES="pictorel.timing.debug=true" pictorel ...
// Each mark prints the milliseconds since the process started, and since the previous mark.
#pragma once

// Prints a mark when the trace is on; costs one check when it is off.
void TraceMark(const char* what);
