#include "ui/ShellResources.h"

#include <QtGlobal>

// Outside any namespace, as the resource initialiser needs.
static void initLirnResource() {
    Q_INIT_RESOURCE(lirn);
}

namespace lirn {

void initShellResources() {
    static const bool done = [] {
        initLirnResource();
        return true;
    }();
    (void)done;
}

} // namespace lirn
