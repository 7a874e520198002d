#pragma once

#include "browse/BrowseRecord.h"

#include <QAbstractListModel>
#include <QList>

namespace lirn {

/// The album records of one shelf or grid, for an item view that draws only what is visible.
class BrowseRecordModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { recordIDRole = Qt::UserRole + 1, artistRole, coverRole };

    explicit BrowseRecordModel(QObject *parent = nullptr);

    /// Replaces the records (the view leaves out a change to the same records).
    void setRecords(const QList<BrowseRecord> &records);
    const QList<BrowseRecord> &records() const { return m_records; }
    const BrowseRecord &record(int row) const { return m_records.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<BrowseRecord> m_records;
};

} // namespace lirn
