/*
 * Registers both built-in resource sets on the first call; later calls do nothing.
 */
#include "Resources.h"

#include <QtCore/qglobal.h>
#include <QDir>

void initMailwickResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(mailwick);
        Q_INIT_RESOURCE(texts);
        return true;
    }();
    Q_UNUSED(done);
}
