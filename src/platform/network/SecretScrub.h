#pragma once

#include <QString>

namespace lirn {

/// The text with every occurrence of the secret replaced by "[API key]": some services quote
/// the key or token they rejected, and it must not reach an error text. Secrets shorter than
/// four characters are left alone (they would blank out ordinary words).
QString withoutSecret(QString text, const QString &secret);

} // namespace lirn
