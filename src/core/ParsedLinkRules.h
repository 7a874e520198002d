#pragma once

#include "core/LinkRules.h"

namespace lirn {

// publicSourceForms() and canonicalSourceURL() decided by the strict URL parse alone, without
// the shortcut those take for links of a plain shape. The results are the same; these exist so
// that the shortcut can be compared with the parse.
std::optional<PublicSourceForms> parsedPublicSourceForms(const QString &text);
QString parsedCanonicalSourceURL(const QString &text);

} // namespace lirn
