// gemathcheck.h - an argument check for the maths modules: when the condition is
// false it is reported as an assertion and the function returns the given
// failure value, because going on would touch invalid memory.
#ifndef GEMATHCHECK_H
#define GEMATHCHECK_H

#include "plcore/gedebug.h"

#define GECHECK(condition, failValue)                                        \
    do {                                                                     \
        if (!(condition))                                                    \
        {                                                                    \
            _geDebugReport(geDEBUGMESSAGETYPEASSERT, __FILE__, __LINE__,     \
                           __func__, #condition);                            \
            return failValue;                                                \
        }                                                                    \
    } while (0)

#endif
