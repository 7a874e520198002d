/*
 * Keeps one list of records and answers an item view from it. setRecords() swaps the whole list
 * inside a model reset, so the view drops its old rows before it asks for new ones.
 */
#include "ui/home/BrowseRecordModel.h"

namespace lirn {

BrowseRecordModel::BrowseRecordModel(QObject *parent) : QAbstractListModel(parent) {}

void BrowseRecordModel::setRecords(const QList<BrowseRecord> &records) {
    beginResetModel();
    m_records = records;
    endResetModel();
}

// A valid parent has no rows, which keeps the model a flat list.
int BrowseRecordModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant BrowseRecordModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    const BrowseRecord &record = m_records.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return record.title;
    case recordIDRole:
        return record.id;
    case artistRole:
        return record.artist;
    case coverRole:
        return record.cover.value_or(QString());
    default:
        return {};
    }
}

} // namespace lirn
