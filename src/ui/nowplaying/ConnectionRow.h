#pragma once

#include "canvas/page/WebCardConnectionSummary.h"

#include <QFrame>

namespace lirn {

class Theme;

/// One connection of the playing card, seen from the card: the direction arrow, the
/// neighbour's title and subtitle, the relation's label, the curator's note and the quote. The
/// whole card is a button that plays the neighbour.
class ConnectionRow : public QFrame {
    Q_OBJECT
public:
    ConnectionRow(const WebCardConnectionSummary &connection, Theme *theme, QWidget *parent = nullptr);

    const WebCardConnectionSummary &connection() const { return m_connection; }
    /// "arrow.right" for an outgoing connection (exactly "outgoing"), else "arrow.left".
    static QString arrowSymbol(const QString &direction);
    /// The lines shown under the top line, in order (label, note, quote), empty ones left out.
    QStringList detailLines() const;

signals:
    void clicked(const lirn::WebCardConnectionSummary &connection);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    WebCardConnectionSummary m_connection;
    Theme *m_theme;
};

} // namespace lirn
