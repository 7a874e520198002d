#pragma once

#include "browse/BrowseArtist.h"
#include "browse/BrowseRecord.h"
#include "ui/home/BrowsePageHooks.h"

#include <QFrame>
#include <QHash>

#include <functional>

class QVBoxLayout;

namespace lirn {

/// Every cited connection of one album record, one connection row per piece of evidence in
/// stored order, under a header with the record's title and artist and a close button. The
/// browse screen shows it as a 660 × 520 sheet while its connections state holds the record.
///
/// Reports: onClose (close button, Escape, and before any artist or credit link), then the
/// row hooks; a credit link opens its credit explorer 0.15 s after the panel closed.
class BrowseConnectionsPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kCreditDelayMs = 150;

    BrowseConnectionsPanel(const BrowseRecord &record, const QHash<QString, BrowseArtist> &artists,
                           const BrowsePageServices &services, const BrowsePageHooks &hooks,
                           QWidget *parent = nullptr);

    std::function<void()> onClose;

    /// The rows, in order.
    QList<QWidget *> rows() const { return m_rows; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void requestClose();

    QList<QWidget *> m_rows;
};

} // namespace lirn
