#pragma once

#include "browse/BrowseArtist.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace lirn {

/// The artists of the browse screen's left column.
class BrowseArtistModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { artistIDRole = Qt::UserRole + 1 };

    explicit BrowseArtistModel(QObject *parent = nullptr);

    /// Replaces the artists; nothing happens when they are the same.
    void setArtists(const QList<BrowseArtist> &artists);
    const QList<BrowseArtist> &artists() const { return m_artists; }
    const BrowseArtist &artist(int row) const { return m_artists.at(row); }
    /// The row of the artist with that key; -1 when absent.
    int rowOf(const QString &key) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<BrowseArtist> m_artists;
};

} // namespace lirn
