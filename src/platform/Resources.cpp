#include "platform/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE has to be used outside any namespace.
static void InitAppResource()
{
    Q_INIT_RESOURCE(app);
}

void InitResources()
{
    static const bool done = (InitAppResource(), true);
    (void)done;
}
