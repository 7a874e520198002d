#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace lirn {

class WelcomeCovers;

/// Makes each sleeve of the welcome collage that is in view one accessible element, named by
/// its record with its story as the description; sleeves not yet in view, or gone while the
/// setup needs the space, are not there at all.
class WelcomeCoversAccessible : public QAccessibleWidget {
public:
    explicit WelcomeCoversAccessible(WelcomeCovers *covers);

    /// Lets the accessibility layer find this for every collage (once per process).
    static void install();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

private:
    class Sleeve;
    WelcomeCovers *covers() const;

    mutable QHash<int, QAccessible::Id> m_sleeves;
};

} // namespace lirn
