#include "platform/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE has to be used outside any namespace.
static void InitWindowResources()
{
    Q_INIT_RESOURCE(app);
    Q_INIT_RESOURCE(about);
}

void InitResources()
{
    static const bool done = (InitWindowResources(), true);
    (void)done;
}
