#pragma once

#include <QSet>
#include <QString>
#include <QStyledItemDelegate>

namespace lirn {

class MusicService;
class Theme;

/// Draws one artist row of the left column: a round portrait and the name, on the accent wash
/// when it is the open artist page.
class BrowseArtistRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    BrowseArtistRowDelegate(Theme *theme, MusicService *music, QObject *parent = nullptr);

    void setCurrentKey(const QString &key) { m_currentKey = key; }
    const QString &currentKey() const { return m_currentKey; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Theme *m_theme;
    MusicService *m_music;
    QString m_currentKey;
    mutable QSet<QString> m_requested;
};

} // namespace lirn
