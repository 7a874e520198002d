#pragma once

#include <QString>
#include <QStyledItemDelegate>

namespace lirn {

class MusicService;
class ScaledArtwork;
class Theme;

/// Draws one artist row of the left column: a round portrait and the name, on the accent wash
/// when it is the open artist page. Portraits come from the shared browse artwork, scaled once.
class BrowseArtistRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    BrowseArtistRowDelegate(Theme *theme, MusicService *music, QObject *parent = nullptr);

    void setCurrentKey(const QString &key) { m_currentKey = key; }
    const QString &currentKey() const { return m_currentKey; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    /// The full name as a tip where the row cuts it short.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    /// Where a row of that rectangle draws the name.
    static QRect nameRect(const QRect &rect);

signals:
    /// A portrait arrived; the list redraws.
    void pictureArrived();

private:
    Theme *m_theme;
    MusicService *m_music;
    QString m_currentKey;
    ScaledArtwork *m_pictures;
};

} // namespace lirn
