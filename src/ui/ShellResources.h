#pragma once

namespace lirn {

/// Makes the shell's images (wordmark, icons) available under ":/lirn"; safe to call again.
void initShellResources();

} // namespace lirn
