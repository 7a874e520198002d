#pragma once

#include "core/CancelToken.h"
#include "ui/window/CommandPaletteModel.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace lirn {

class CommandPaletteSource;
class FloatingPanelSurface;
class PaletteRowsView;
class Theme;

/// The quick-search palette over the window: a dimmed backdrop and a floating panel with the
/// query field and the rows of the board's cards and of the library and catalog. Keyboard
/// first: the arrows move the selection, Return chooses (a card is focused, an item added to
/// the board) and closes, Escape or a click on the backdrop closes. Tab stays inside: between
/// the field and Retry when a search failed. Build one each time it is shown; it fills its
/// parent.
class CommandPaletteView : public QWidget {
    Q_OBJECT
public:
    CommandPaletteView(Theme *theme, CommandPaletteSource *source, QWidget *parent);
    ~CommandPaletteView() override;

    const CommandPaletteModel &model() const { return m_model; }
    QLineEdit *field() const { return m_field; }
    PaletteRowsView *rowsView() const { return m_rows; }
    /// The status line's text ("Apple Music search failed.", "No matches found" or empty).
    QString statusText() const;
    QPushButton *retryButton() const { return m_retry; }

    /// Chooses the selected row; nothing (and the palette stays) when no row is selected.
    void chooseSelected();

signals:
    /// The palette closed itself (Escape, the backdrop, or after a choice).
    void closed();
    /// The board's cards arrived (the palette asks once, when it is built).
    void manifestLoaded();
    /// A library and catalog search ended (its final list applied, or dropped as superseded).
    void searchFinished();
    /// A row's artwork arrived.
    void artworkLoaded(const QString &link);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void runSearch(const QString &text);
    void choose(int row);
    void close();
    void refresh();
    void placePanel();
    void loadArtwork();

    Theme *m_theme;
    CommandPaletteSource *m_source;
    CommandPaletteModel m_model;
    CancelToken m_searchToken;
    FloatingPanelSurface *m_panel;
    QLineEdit *m_field;
    QWidget *m_spinner;
    QScrollArea *m_scroll;
    PaletteRowsView *m_rows;
    QWidget *m_statusRow;
    QLabel *m_statusLabel;
    QPushButton *m_retry;
    bool m_closed = false;
    QSet<QString> m_artworkRequested;
};

} // namespace lirn
