#pragma once

#include "ui/home/BrowsePageHooks.h"
#include "ui/window/PaletteColor.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QUrl>

#include <optional>

namespace lirn {

/// A cited source as a link: its label and the "arrow.up.right" symbol. It exists only for a
/// public link (https, a dotted host, no user information), since sources come from model
/// replies and a shared server that anyone may contribute to; a grounding redirect opens its
/// real destination when that can be found, else the link unchanged.
class BrowseSourceLink : public QAbstractButton {
    Q_OBJECT
public:
    /// A link for a source text; none when the text is not a public link.
    static BrowseSourceLink *make(const QString &sourceURL, const QString &label, double pointSize,
                                  PaletteColor color, const BrowsePageServices &services, QWidget *parent);
    /// Resolves (when it is a grounding redirect) and opens a public link through the services.
    static QCoro::Task<void> open(QUrl link, BrowsePageServices services);

    QUrl link() const { return m_link; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    BrowseSourceLink(const QUrl &link, const QString &label, double pointSize, PaletteColor color,
                     const BrowsePageServices &services, QWidget *parent);

    QUrl m_link;
    double m_pointSize;
    PaletteColor m_color;
    BrowsePageServices m_services;
    bool m_hovering = false;
};

} // namespace lirn
