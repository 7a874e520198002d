/*
 * Holds the artists as a flat list, giving views the name as text and the id under artistIDRole; a
 * changed list replaces the old one in a full model reset.
 */
#include "ui/home/BrowseArtistModel.h"

namespace lirn {

BrowseArtistModel::BrowseArtistModel(QObject *parent) : QAbstractListModel(parent) {}

void BrowseArtistModel::setArtists(const QList<BrowseArtist> &artists) {
    // A reset makes views drop their selection and current row, so an equal list must not cause
    // one.
    if (artists == m_artists)
        return;
    beginResetModel();
    m_artists = artists;
    endResetModel();
}

int BrowseArtistModel::rowOf(const QString &key) const {
    for (qsizetype i = 0; i < m_artists.size(); ++i)
        if (m_artists.at(i).id == key)
            return int(i);
    return -1;
}

// A valid parent is a row, and rows have no children.
int BrowseArtistModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_artists.size());
}

QVariant BrowseArtistModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_artists.size())
        return {};
    const BrowseArtist &artist = m_artists.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return artist.name;
    case artistIDRole:
        return artist.id;
    default:
        return {};
    }
}

} // namespace lirn
