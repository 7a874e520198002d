/*
 * Puts store errors into words: a fixed English sentence for each error code, and for a failure
 * that sentence followed by its technical detail.
 */
#include "store/StoreError.h"

namespace lirn {

QString storeErrorText(StoreError error) {
    switch (error) {
    case StoreError::folderUnavailable:
        return QStringLiteral("A data folder could not be created.");
    case StoreError::openFailed:
        return QStringLiteral("A store file could not be opened.");
    case StoreError::readOnly:
        return QStringLiteral("A store file cannot be written to; it was left as it is.");
    case StoreError::newerSchema:
        return QStringLiteral("A store file was written by a newer version of Lirn.");
    case StoreError::foreignFile:
        return QStringLiteral("A store file does not hold Lirn's data; it was left as it is.");
    case StoreError::damaged:
        return QStringLiteral("A store file is damaged; it was left as it is.");
    case StoreError::migrationFailed:
        return QStringLiteral("A store file could not be brought up to date.");
    case StoreError::readFailed:
        return QStringLiteral("The store could not be read.");
    case StoreError::saveFailed:
        return QStringLiteral("The changes could not be saved.");
    case StoreError::eraseFailed:
        return QStringLiteral("Deleted records could not be wiped from a store file.");
    case StoreError::unknownField:
        return QStringLiteral("A store query named a field that the record does not have.");
    case StoreError::notInSchema:
        return QStringLiteral("This kind of record is not kept in this store.");
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators points out a
    // new error without a text. Only a value outside the enumeration, such as a cast integer, gets
    // the null string.
    return QString();
}

QString StoreFailure::message() const {
    const QString text = storeErrorText(error);
    // Keeps a space from trailing the sentence when there is no detail; openFailed with "out of
    // memory" gives "A store file could not be opened. out of memory".
    if (detail.isEmpty())
        return text;
    return text + u' ' + detail;
}

} // namespace lirn
