#pragma once

#include <QObject>

namespace lirn {

/// Receives the choice of one native context menu; made afresh for every menu.
class CanvasMenuTarget : public QObject {
    Q_OBJECT
public:
    explicit CanvasMenuTarget(QObject *parent = nullptr);

    /// The index of the chosen entry; -1 until one is chosen.
    qint64 selected() const { return m_selected; }
    /// Records the index of the item that was chosen.
    void choose(qint64 index);

private:
    qint64 m_selected = -1;
};

} // namespace lirn
