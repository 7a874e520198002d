#pragma once

#include "ui/window/CommandPaletteModel.h"

#include <QHash>
#include <QImage>
#include <QWidget>

namespace lirn {

class Theme;

/// The palette's result rows with their section headers ("ON BOARD", "LIBRARY & APPLE MUSIC"),
/// drawn from the model; the selected row on the accent wash. A click chooses a row.
class PaletteRowsView : public QWidget {
    Q_OBJECT
public:
    PaletteRowsView(Theme *theme, const CommandPaletteModel *model, QWidget *parent = nullptr);

    /// Lays the rows out again from the model (after any change of it).
    void refresh(bool showLibrarySection);
    /// The rectangle of a row, in this widget's coordinates; empty when there is no such row.
    QRect rowRect(int number) const;

    QSize sizeHint() const override;

    /// The artwork links of the rows laid out (cards' and items'), each once.
    QStringList artworkLinks() const;
    /// The image for a link (null: the placeholder stays).
    void setArtwork(const QString &link, const QImage &image);
    bool hasArtwork(const QString &link) const { return !m_artwork.value(link).isNull(); }

signals:
    void rowClicked(int number);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Placed {
        int number;
        QRect rect;
    };
    struct Header {
        QString text;
        QRect rect;
    };

    Theme *m_theme;
    const CommandPaletteModel *m_model;
    QList<CommandPaletteModel::Row> m_rows;
    QList<Placed> m_placed;
    QList<Header> m_headers;
    int m_height = 0;
    QHash<QString, QImage> m_artwork;
};

} // namespace lirn
