#pragma once

#include "knowledge/CreditSummary.h"
#include "ui/home/BrowsePageHooks.h"

#include <QWidget>

class QAbstractButton;

namespace lirn {

/// "Writers & Publications": the most cited writers, then publications, one chip each with
/// the number of artists their citations cover, in a strip that scrolls sideways.
///
/// Made by the browse screen's Discover page with topAuthors followed by topPublishers; a chip
/// reports its credit to onOpenCredit.
class BrowseWritersStrip : public QWidget {
    Q_OBJECT
public:
    BrowseWritersStrip(const QList<CreditSummary> &credits, const BrowsePageServices &services,
                       const BrowsePageHooks &hooks, QWidget *parent = nullptr);

    /// "pencil.line" for a writer ("author"), "newspaper" for anything else.
    static QString chipSymbol(const QString &kind);
    /// "<findings> cited connections across <artists> artists".
    static QString chipHelp(const CreditSummary &credit);

    QList<QAbstractButton *> chips() const { return m_chips; }

private:
    QList<QAbstractButton *> m_chips;
};

} // namespace lirn
