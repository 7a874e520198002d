#pragma once

#include <QLayout>
#include <QList>

namespace lirn {

/// The layout of one settings row: a symbol, the title at its natural width and the row's
/// control at the trailing edge, all on one line of at least 38 when they fit; when the
/// control is wider than the room beside the title, it moves onto a line of its own under the
/// title, as wide as it may be up to the row's width. So a row never asks for more width than
/// its title or its control alone.
class SettingRowLayout : public QLayout {
public:
    explicit SettingRowLayout(QWidget *parent = nullptr);
    ~SettingRowLayout() override;

    /// The three parts, in order: symbol, title, control.
    void setParts(QWidget *symbol, QWidget *title, QWidget *control);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

    /// Whether the control stands under the title at this width.
    bool stacks(int width) const;

private:
    /// Lays the parts out in rect (when apply) and returns the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
};

} // namespace lirn
