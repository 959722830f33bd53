#include "app/windows/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitCorvalaResources() {
    Q_INIT_RESOURCE(corvala);
}

namespace corvala {

void LoadResources() {
    static const bool loaded = (InitCorvalaResources(), true);
    (void)loaded;
}

}  // namespace corvala
